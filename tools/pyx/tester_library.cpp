/*
 * Loads the component's library, looks up DllGetClassObject and asks it for one tester object. The
 * constructor does not report failure by throwing: each failed step writes the problem text and
 * returns with tester still null, so callers must look at Tester() before using it. The destructor
 * gives back only the object, not the module.
 */
#include "tester_library.h"

#include <bit>
#include <cinttypes>
#include <cstdio>

#include "command_line_text.h"
#include "platform/platform.h"
#include "platform/system_error.h"

namespace pyx {

TesterLibrary::TesterLibrary(const std::u16string& libraryPath) {
    // The system's platform, not pyx's dry run: loading the component is what a host does.
    auto& platform = lumenpyx::platform::SystemPlatform();
    const std::string shownPath = Utf8Of(libraryPath);
    // Clears any older error, so that the text read after a failed load belongs to this load.
    lumenpyx::platform::ClearLastError();
    lumenpyx::platform::ModuleHandle module = platform.LoadModule(libraryPath);
    if (module == nullptr) {
        problem = "cannot load the library " + shownPath + ": " +
                  lumenpyx::platform::LastLoadErrorText().value_or("the loader gave no reason");
        return;
    }
    void* symbol = platform.FindSymbol(module, "DllGetClassObject");
    if (symbol == nullptr) {
        problem = "the library " + shownPath + " does not export DllGetClassObject";
        return;
    }
    // The symbol arrives as a plain data pointer; bit_cast reinterprets it as the function type
    // and compiles only if both have the same size.
    const auto getClassObject = std::bit_cast<LumenpyxDllGetClassObject>(symbol);
    void* object = nullptr;
    const std::int32_t result = getClassObject(&LUMENPYX_CLSID_NULL, &IID_IJABTester, &object);
    // A success code without an object is refused too, so tester is never set from a null pointer.
    // The code is shown as unsigned hex: -2147467262 reads 0x80004002.
    if (result != LUMENPYX_S_OK || object == nullptr) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08" PRIX32, static_cast<std::uint32_t>(result));
        problem = "DllGetClassObject of " + shownPath + " answered " + code;
        return;
    }
    // The plain cast relies on the object having been requested with IID_IJABTester.
    tester = static_cast<IJABTester*>(object);
}

TesterLibrary::~TesterLibrary() {
    if (tester != nullptr) {
        tester->Release();
    }
}

}  // namespace pyx
