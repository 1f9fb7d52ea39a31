/*
 * Finds the module that contains this function's own address and cuts its path after the last
 * separator. The reference count is left unchanged, so there is no handle to free.
 */
#include <windows.h>

#include "library_directory.h"

namespace rquill {

std::string LibraryDirectory() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&LibraryDirectory), &self)) {
        return {};
    }
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    // A length equal to the buffer size means the path was cut off, so it is discarded.
    if (length == 0 || length == MAX_PATH) {
        return {};
    }
    std::string directory(path, length);
    const std::size_t last = directory.find_last_of("\\/");
    return last == std::string::npos ? std::string() : directory.substr(0, last + 1);
}

}  // namespace rquill
