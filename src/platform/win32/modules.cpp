#include "platform/win32/win32_platform.h"

#include "platform/win32/wide_string.h"

namespace lumenpyx::platform::win32 {
namespace {

bool IsSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}

bool IsDriveLetter(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

// True for a path that names one file whatever the current directory and drive are: "X:\..."
// or "X:/..." and network paths "\\server\...". "\x" and "X:x" depend on the current drive or
// its directory, so they count as relative.
bool IsAbsolutePath(const std::u16string& path) {
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == u':' && IsSeparator(path[2])) {
        return true;
    }
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

std::u16string SystemDirectory() {
    std::u16string directory(MAX_PATH, u'\0');
    UINT length = GetSystemDirectoryW(WideBuffer(directory), MAX_PATH);
    if (length >= MAX_PATH) {
        directory.assign(length, u'\0');
        length = GetSystemDirectoryW(WideBuffer(directory), length);
    }
    if (length == 0 || length >= directory.size()) {
        return {};
    }
    directory.resize(length);
    while (!directory.empty() && IsSeparator(directory.back())) {
        directory.pop_back();
    }
    return directory;
}

ModuleHandle LoadAbsolute(const std::u16string& path) {
    // The library's own dependencies are then looked for beside it first.
    return LoadLibraryExW(WideText(path), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

ModuleHandle LoadBelow(const std::u16string& directory, const std::u16string& path) {
    if (directory.empty()) {
        return nullptr;
    }
    return LoadAbsolute(directory + u'\\' + path);
}

}  // namespace

ModuleHandle Win32Platform::FindLoadedModule(const std::u16string& fileName) {
    return GetModuleHandleW(WideText(fileName));
}

ModuleHandle Win32Platform::LoadModule(const std::u16string& path) {
    if (path.empty()) {
        return nullptr;
    }
    if (IsAbsolutePath(path)) {
        return LoadAbsolute(path);
    }
    // Each candidate is made absolute here, so the system's own search, which may include the
    // current directory, never runs.
    ModuleHandle module = LoadBelow(ApplicationDirectory(), path);
    if (module == nullptr) {
        module = LoadBelow(SystemDirectory(), path);
    }
    return module;
}

void* Win32Platform::FindSymbol(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

}  // namespace lumenpyx::platform::win32
