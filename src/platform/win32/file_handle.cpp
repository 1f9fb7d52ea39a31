/*
 * Resolves an open handle to its path and compares names, so that callers can check that a handle
 * reached the file they named.
 */
#include "platform/win32/file_handle.h"

#include "platform/win32/wide_string.h"

namespace lumenpyx::platform::win32 {

std::u16string FinalPathOf(HANDLE handle) {
    std::u16string path(MAX_PATH, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFinalPathNameByHandleW(
            handle, WideBuffer(path), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            return {};
        }
        // On success the length excludes the terminating zero; when the buffer is too small it is
        // the size needed, so the second try has room.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.assign(length + 1, u'\0');
    }
    return {};
}

bool SameUnitsIgnoringCase(std::u16string_view left, std::u16string_view right) {
    return left.size() == right.size() &&
           CompareStringOrdinal(WideUnits(left), static_cast<int>(left.size()), WideUnits(right),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace lumenpyx::platform::win32
