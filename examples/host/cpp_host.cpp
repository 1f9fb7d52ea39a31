// A complete host of lumenpyx, built from include/lumenpyx/ alone: it loads the component beside
// its own executable, starts the engine on a data directory and prints the strategy assigned to
// each layer named on the command line.
//
//   cpp_host DATA_DIRECTORY|- LAYER...      ("-": Initialize(nullptr), the host's folder)
#include <lumenpyx/tester.h>
#include <lumenpyx/version.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

using Text = std::basic_string<LumenpyxChar>;

// The command line's UTF-8 as the UTF-16 the interface takes (a malformed byte becomes U+FFFD).
Text Utf16(const char* utf8) {
    Text text;
    const auto* byte = reinterpret_cast<const unsigned char*>(utf8);
    while (*byte != 0) {
        const int length = *byte < 0x80    ? 1
                           : *byte >= 0xF0 ? 4
                           : *byte >= 0xE0 ? 3
                           : *byte >= 0xC0 ? 2
                                           : 0;
        std::uint32_t code = length == 1 ? *byte : *byte & (0x7Fu >> length);
        int taken = 1;
        while (taken < length && (byte[taken] & 0xC0) == 0x80) {
            code = (code << 6) | (byte[taken] & 0x3Fu);
            ++taken;
        }
        if (length == 0 || taken < length || code > 0x10FFFF) {
            code = 0xFFFD;
        }
        if (code >= 0x10000) {
            text.push_back(static_cast<LumenpyxChar>(0xD800 + ((code - 0x10000) >> 10)));
            text.push_back(static_cast<LumenpyxChar>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<LumenpyxChar>(code));
        }
        byte += taken;
    }
    return text;
}

// The component's one export, from the library beside this executable; null when it is missing.
LumenpyxDllGetClassObject LoadComponent() {
#ifdef _WIN32
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        return nullptr;
    }
    std::wstring library(path, length);
    library.replace(library.find_last_of(L'\\') + 1, std::wstring::npos, L"lumenpyx.dll");
    HMODULE module = LoadLibraryW(library.c_str());
    void* symbol = module != nullptr
                       ? reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject"))
                       : nullptr;
#else
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof path) {
        return nullptr;
    }
    std::string library(path, static_cast<std::size_t>(length));
    library.replace(library.find_last_of('/') + 1, std::string::npos, "liblumenpyx.so");
    void* module = dlopen(library.c_str(), RTLD_NOW);
    void* symbol = module != nullptr ? dlsym(module, "DllGetClassObject") : nullptr;
#endif
    return reinterpret_cast<LumenpyxDllGetClassObject>(symbol);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "cpp_host for lumenpyx %s\nusage: cpp_host DATA_DIRECTORY|- LAYER...\n",
                     LUMENPYX_VERSION_STRING);
        return 2;
    }

    // A host loads the component by its absolute path, here the folder of its own executable.
    const LumenpyxDllGetClassObject getClassObject = LoadComponent();
    if (getClassObject == nullptr) {
        std::fprintf(stderr, "cpp_host: cannot load the lumenpyx library\n");
        return 1;
    }

    // The class id is GUID_NULL and the only interface offered is IJABTester.
    IJABTester* tester = nullptr;
    if (getClassObject(&LUMENPYX_CLSID_NULL, &IID_IJABTester, reinterpret_cast<void**>(&tester)) !=
        LUMENPYX_S_OK) {
        std::fprintf(stderr, "cpp_host: DllGetClassObject failed\n");
        return 1;
    }

    // Once per process; the engine reads and rewrites DATA_DIRECTORY\data\pyxrecord.json here.
    const bool hostFolder = std::strcmp(argv[1], "-") == 0;
    const Text dataDirectory = Utf16(argv[1]);
    tester->Initialize(hostFolder ? nullptr : dataDirectory.c_str());

    // Answers come from memory, on any thread; 0 means "show the default experience".
    for (int index = 2; index < argc; ++index) {
        const std::int32_t strategy = tester->QueryStrategy(Utf16(argv[index]).c_str());
        std::printf("%s %d\n", argv[index], static_cast<int>(strategy));
    }

    tester->Release();
    return 0;
}
