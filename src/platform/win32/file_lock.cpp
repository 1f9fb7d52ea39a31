#include "platform/win32/win32_platform.h"

#include "platform/win32/wide_string.h"

namespace lumenpyx::platform::win32 {
namespace {

// How long a waiter sleeps between two tries: short beside a cycle, long beside a try.
constexpr DWORD pollMilliseconds = 2;

// A byte-range lock of the first byte; the system frees it when the handle closes, which the
// end of its process does too, killed or not.
class Win32FileLock final : public FileLock {
  public:
    explicit Win32FileLock(HANDLE lockedFile) : file(lockedFile) {}
    ~Win32FileLock() override { CloseHandle(file); }
    Win32FileLock(const Win32FileLock&) = delete;
    Win32FileLock& operator=(const Win32FileLock&) = delete;

  private:
    HANDLE file;
};

bool TryLock(HANDLE file) {
    OVERLAPPED start{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start) !=
           0;
}

}  // namespace

// Read access is enough to lock, so a file another user made serves every user; sharing
// everything lets each locker open it while another holds the lock.
FileLockAnswer Win32Platform::LockFile(const std::u16string& path, std::uint32_t waitMilliseconds) {
    FileLockAnswer answer;
    HANDLE file = CreateFileW(WideText(path), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return answer;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return answer;
    }
    const ULONGLONG deadline = GetTickCount64() + waitMilliseconds;
    while (!TryLock(file)) {
        if (GetLastError() != ERROR_LOCK_VIOLATION) {
            CloseHandle(file);
            return answer;
        }
        if (GetTickCount64() >= deadline) {
            CloseHandle(file);
            answer.status = FileLockStatus::timedOut;
            return answer;
        }
        Sleep(pollMilliseconds);
    }
    try {
        answer.lock = std::make_unique<Win32FileLock>(file);
    } catch (...) {
        CloseHandle(file);
        throw;
    }
    answer.status = FileLockStatus::held;
    return answer;
}

}  // namespace lumenpyx::platform::win32
