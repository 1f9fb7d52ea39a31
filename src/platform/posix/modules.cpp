#include "platform/posix/posix_platform.h"

#include <dlfcn.h>

#include "platform/posix/native_path.h"

namespace lumenpyx::platform::posix {

ModuleHandle PosixPlatform::FindLoadedModule(const std::u16string& fileName) {
    const std::string native = NativePath(fileName);
    void* module = ::dlopen(native.c_str(), RTLD_NOLOAD | RTLD_NOW);
    if (module != nullptr) {
        // RTLD_NOLOAD still counts a reference; give it back, the library stays loaded.
        ::dlclose(module);
    }
    return module;
}

ModuleHandle PosixPlatform::LoadModule(const std::u16string& path) {
    const std::string native = NativePath(path);
    if (native.empty()) {
        return nullptr;
    }
    if (native.front() == '/') {
        return ::dlopen(native.c_str(), RTLD_NOW);
    }
    if (const std::optional<std::string> executable = NativeExecutablePath()) {
        const std::size_t separator = executable->rfind('/');
        if (separator != std::string::npos) {
            const std::string besideExecutable = executable->substr(0, separator + 1) + native;
            if (void* module = ::dlopen(besideExecutable.c_str(), RTLD_NOW)) {
                return module;
            }
        }
    }
    // A name with a "/" in it would be opened relative to the current directory.
    if (native.find('/') != std::string::npos) {
        return nullptr;
    }
    return ::dlopen(native.c_str(), RTLD_NOW);
}

void* PosixPlatform::FindSymbol(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) {
        return nullptr;
    }
    return ::dlsym(module, name);
}

}  // namespace lumenpyx::platform::posix
