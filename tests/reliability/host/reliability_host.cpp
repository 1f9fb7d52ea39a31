// A host for the reliability tests: loads the library beside this executable, runs Initialize on
// a data directory and writes Initialize's answer and each named layer's strategy to a file.
//
//   reliability_host DATA_DIRECTORY ANSWERS_FILE|- LAYER...
//
// The answers file holds "initialize N" and then one "LAYER N" line per layer; "-" writes none.
// The library is loaded through the platform layer so one source serves both builds.
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "lumenpyx/tester.h"
#include "platform/platform.h"

namespace {

using lumenpyx::platform::CurrentPlatform;

std::u16string Utf16(const char* bytes) {
    if (*bytes == '\0') {
        return std::u16string();
    }
    return CurrentPlatform()
        .MultiByteToUtf16(lumenpyx::platform::CodePage::utf8, bytes)
        .value_or(std::u16string());
}

const LumenpyxChar* Text(const std::u16string& text) {
    return reinterpret_cast<const LumenpyxChar*>(text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: reliability_host DATA_DIRECTORY ANSWERS_FILE|- LAYER...\n");
        return 2;
    }
    std::u16string folder;
    CurrentPlatform().ExecutablePath(folder);
    folder.erase(folder.find_last_of(u"\\/") + 1);
    lumenpyx::platform::ModuleHandle library =
        CurrentPlatform().LoadModule(folder + u"" LUMENPYX_LIBRARY_FILE_NAME);
    void* symbol =
        library != nullptr ? CurrentPlatform().FindSymbol(library, "DllGetClassObject") : nullptr;
    if (symbol == nullptr) {
        std::fprintf(stderr, "reliability_host: cannot load %s\n", LUMENPYX_LIBRARY_FILE_NAME);
        return 3;
    }
    IJABTester* tester = nullptr;
    if (std::bit_cast<LumenpyxDllGetClassObject>(symbol)(&LUMENPYX_CLSID_NULL, &IID_IJABTester,
                                                         reinterpret_cast<void**>(&tester)) !=
        LUMENPYX_S_OK) {
        return 4;
    }
    const std::int32_t initialized = tester->Initialize(Text(Utf16(argv[1])));
    if (std::strcmp(argv[2], "-") != 0) {
        std::FILE* answers = std::fopen(argv[2], "wb");
        if (answers == nullptr) {
            return 5;
        }
        std::fprintf(answers, "initialize %d\n", static_cast<int>(initialized));
        for (int index = 3; index < argc; ++index) {
            std::fprintf(answers, "%s %d\n", argv[index],
                         static_cast<int>(tester->QueryStrategy(Text(Utf16(argv[index])))));
        }
        std::fclose(answers);
    }
    tester->Release();
    return 0;
}
