// A file handle owned by a scope, and what the system tells of the file behind one.
#ifndef LUMENPYX_PLATFORM_WIN32_FILE_HANDLE_H
#define LUMENPYX_PLATFORM_WIN32_FILE_HANDLE_H

#include <windows.h>

#include <string>
#include <string_view>

namespace lumenpyx::platform::win32 {

// Closes a file handle when the scope ends, unless it was released to a new owner.
class ScopedFileHandle {
  public:
    explicit ScopedFileHandle(HANDLE owned) : handle(owned) {}
    ~ScopedFileHandle() {
        if (IsOpen()) {
            CloseHandle(handle);
        }
    }
    ScopedFileHandle(const ScopedFileHandle&) = delete;
    ScopedFileHandle& operator=(const ScopedFileHandle&) = delete;

    bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle; }
    // Closes the handle now and tells whether the system accepted that.
    bool Close() {
        HANDLE closing = handle;
        handle = INVALID_HANDLE_VALUE;
        return CloseHandle(closing) != 0;
    }
    // The new owner closes it.
    void Release() { handle = INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle;
};

// The path the system resolved for an open handle; empty when it does not tell.
std::u16string FinalPathOf(HANDLE handle);

// Whether two names are the same to the file system: ordinal, ignoring case.
bool SameUnitsIgnoringCase(std::u16string_view left, std::u16string_view right);

}  // namespace lumenpyx::platform::win32

#endif  // LUMENPYX_PLATFORM_WIN32_FILE_HANDLE_H
