#include "platform/win32/win32_platform.h"

#include <shlobj.h>

#include "platform/win32/wide_string.h"

namespace lumenpyx::platform::win32 {
namespace {

constexpr DWORD executablePathCapacity = maxPathUnits;

// The NTFS limit of a path; a longer answer cannot come.
constexpr DWORD longestPath = 32768;

bool IsSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}

}  // namespace

std::uint32_t Win32Platform::ExecutablePath(std::u16string& path) {
    wchar_t buffer[executablePathCapacity] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, executablePathCapacity);
    if (length == 0) {
        path.clear();
        return 0;
    }
    // A cut path fills the buffer: Windows XP leaves it without NUL, later systems end it with
    // one in the last unit; either way its first 259 units are the path's.
    if (length >= executablePathCapacity) {
        path = FromWide(buffer, executablePathCapacity - 1);
        return executablePathCapacity;
    }
    path = FromWide(buffer, length);
    return length;
}

std::optional<std::u16string> Win32Platform::RoamingAppDataFolder() {
    wchar_t buffer[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK ||
        buffer[0] == L'\0') {
        return std::nullopt;
    }
    std::u16string folder = FromWide(buffer, wcsnlen(buffer, MAX_PATH));
    while (!folder.empty() && IsSeparator(folder.back())) {
        folder.pop_back();
    }
    if (folder.empty()) {
        return std::nullopt;
    }
    return folder;
}

std::u16string ApplicationDirectory() {
    std::u16string path;
    for (DWORD capacity = MAX_PATH; capacity <= longestPath; capacity *= 2) {
        path.assign(capacity, u'\0');
        const DWORD length = GetModuleFileNameW(nullptr, WideBuffer(path), capacity);
        if (length == 0) {
            return {};
        }
        if (length < capacity) {
            path.resize(length);
            const std::size_t separator = path.find_last_of(u"\\/");
            if (separator == std::u16string::npos) {
                return {};
            }
            path.resize(separator);
            return path;
        }
    }
    return {};
}

}  // namespace lumenpyx::platform::win32
