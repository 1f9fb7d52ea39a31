// A minimal host of lumenpyx: loads the library beside this executable, starts the engine on a
// data directory and prints the strategy assigned to each layer named on the command line.
//
//   example_host DATA_DIRECTORY|- LAYER...      ("-": Initialize(nullptr), the host's folder)
//
// It loads through the project's platform layer so that one source serves both builds: on
// Windows LoadModule is LoadLibraryW and FindSymbol is GetProcAddress, on Linux dlopen and dlsym.
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "lumenpyx/tester.h"
#include "platform/platform.h"

namespace {

using lumenpyx::platform::CurrentPlatform;

std::u16string Utf16(const char* utf8) {
    if (*utf8 == '\0') {
        return std::u16string();
    }
    return CurrentPlatform()
        .MultiByteToUtf16(lumenpyx::platform::CodePage::utf8, utf8)
        .value_or(std::u16string());
}

// LumenpyxChar is wchar_t on Windows and char16_t on Linux: the same UTF-16 units.
const LumenpyxChar* Text(const std::u16string& text) {
    return reinterpret_cast<const LumenpyxChar*>(text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: example_host DATA_DIRECTORY|- LAYER...\n");
        return 2;
    }

    // A host loads the component by its absolute path, here the folder of its own executable.
    std::u16string folder;
    CurrentPlatform().ExecutablePath(folder);
    folder.erase(folder.find_last_of(u"\\/") + 1);
    lumenpyx::platform::ModuleHandle library =
        CurrentPlatform().LoadModule(folder + u"" LUMENPYX_LIBRARY_FILE_NAME);
    void* symbol =
        library != nullptr ? CurrentPlatform().FindSymbol(library, "DllGetClassObject") : nullptr;
    if (symbol == nullptr) {
        std::fprintf(stderr, "example_host: cannot load %s\n", LUMENPYX_LIBRARY_FILE_NAME);
        return 1;
    }
    const auto getClassObject = std::bit_cast<LumenpyxDllGetClassObject>(symbol);

    // The class id is GUID_NULL and the only interface offered is IJABTester.
    IJABTester* tester = nullptr;
    if (getClassObject(&LUMENPYX_CLSID_NULL, &IID_IJABTester, reinterpret_cast<void**>(&tester)) !=
        LUMENPYX_S_OK) {
        std::fprintf(stderr, "example_host: DllGetClassObject failed\n");
        return 1;
    }

    // Once per process; the engine reads and rewrites DATA_DIRECTORY\data\pyxrecord.json here.
    const bool hostFolder = std::strcmp(argv[1], "-") == 0;
    const std::u16string dataDirectory = Utf16(argv[1]);
    tester->Initialize(hostFolder ? nullptr : Text(dataDirectory));

    // Answers come from memory, on any thread; 0 means "show the default experience".
    for (int index = 2; index < argc; ++index) {
        const std::int32_t strategy = tester->QueryStrategy(Text(Utf16(argv[index])));
        std::printf("%s %d\n", argv[index], static_cast<int>(strategy));
    }

    tester->Release();
    return 0;
}
