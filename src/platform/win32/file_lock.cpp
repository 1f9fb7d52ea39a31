#include <string>
#include <string_view>
#include <utility>

#include "platform/win32/file_handle.h"
#include "platform/win32/wide_string.h"
#include "platform/win32/win32_platform.h"

namespace lumenpyx::platform::win32 {
namespace {

// How long a waiter sleeps at most before it tries again when no holder woke it: one that was
// killed, or of another session, sets no event.
constexpr DWORD pollMilliseconds = 2;

// How often a lock file that vanished between the open and the creation is looked for again.
constexpr int openAttempts = 3;

// Read access is enough to lock, so a file another user made serves every user; sharing
// everything lets each locker open it while another holds the lock. A link is opened as
// itself, so that it can be refused.
HANDLE OpenLockHandle(const std::u16string& path, DWORD disposition) {
    return CreateFileW(WideText(path), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Opens the lock file, creating it when missing. The creation never goes through a link: a
// name that exists, a dangling link included, makes it fail, and the file is opened instead.
HANDLE OpenOrCreate(const std::u16string& path) {
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
        HANDLE file = OpenLockHandle(path, OPEN_EXISTING);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) {
            return file;
        }
        file = OpenLockHandle(path, CREATE_NEW);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

std::u16string_view LastComponent(std::u16string_view path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

// Whether the handle reached the file that bears the path's name and no other: Windows opens a
// symbolic link as a reparse point, Wine follows it to its target, whose name then differs. A
// file system that cannot name the handle's file leaves the other checks to decide.
bool NamedAsOpened(HANDLE file, const std::u16string& path) {
    const std::u16string finalPath = FinalPathOf(file);
    return finalPath.empty() ||
           SameUnitsIgnoringCase(LastComponent(finalPath), LastComponent(path));
}

// A lock file is a regular disk file with one name: a link, another name for it or a device
// could be any file the process may read, the record included, whose first byte would be locked.
bool IsLockableFile(HANDLE file, const std::u16string& path,
                    BY_HANDLE_FILE_INFORMATION& information) {
    return GetFileType(file) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(file, &information) != 0 &&
           (information.dwFileAttributes &
            (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
           information.nNumberOfLinks == 1 && NamedAsOpened(file, path);
}

void AppendHex(std::u16string& text, DWORD number) {
    for (int shift = 28; shift >= 0; shift -= 4) {
        text.push_back(u"0123456789abcdef"[(number >> shift) & 0xf]);
    }
}

// The name of the event that a holder sets when it lets go of the lock file, to wake the next
// waiter at once: the file's identity, so that every name of one folder meets on one event.
// Named in the session's namespace, which every process may create in.
std::u16string WakeEventName(const BY_HANDLE_FILE_INFORMATION& information) {
    std::u16string name = u"Local\\lumenpyx-lock-";
    AppendHex(name, information.dwVolumeSerialNumber);
    name.push_back(u'-');
    AppendHex(name, information.nFileIndexHigh);
    AppendHex(name, information.nFileIndexLow);
    return name;
}

// An auto-reset event: a set wakes one waiter, or the next one to wait. Where it cannot be had
// the wait is a plain sleep and the release wakes nobody.
class WakeEvent {
  public:
    WakeEvent() = default;
    WakeEvent(WakeEvent&& other) noexcept : event(other.event) { other.event = nullptr; }
    WakeEvent& operator=(WakeEvent&&) = delete;
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;
    ~WakeEvent() {
        if (event != nullptr) {
            CloseHandle(event);
        }
    }

    bool IsOpen() const { return event != nullptr; }
    void Open(const std::u16string& name) {
        event = CreateEventW(nullptr, FALSE, FALSE, WideText(name));
    }
    void Wait(DWORD milliseconds) {
        if (event == nullptr) {
            Sleep(milliseconds);
        } else {
            WaitForSingleObject(event, milliseconds);
        }
    }
    void Set() {
        if (event != nullptr) {
            SetEvent(event);
        }
    }

  private:
    HANDLE event = nullptr;
};

// A byte-range lock of the first byte; the system frees it when the handle closes, which the
// end of its process does too, killed or not. The release wakes the next waiter.
class Win32FileLock final : public FileLock {
  public:
    Win32FileLock(HANDLE lockedFile, WakeEvent releaseWake)
        : file(lockedFile), wake(std::move(releaseWake)) {}
    ~Win32FileLock() override {
        OVERLAPPED start{};
        UnlockFileEx(file, 0, 1, 0, &start);
        CloseHandle(file);
        wake.Set();
    }
    Win32FileLock(const Win32FileLock&) = delete;
    Win32FileLock& operator=(const Win32FileLock&) = delete;

  private:
    HANDLE file;
    WakeEvent wake;
};

bool TryLock(HANDLE file) {
    OVERLAPPED start{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start) !=
           0;
}

}  // namespace

// A waiter opens the wake event before its first wait and tries again after it, so a release
// between a refused try and the wait still wakes it; the holder keeps that event for its own
// release. A LockFileEx that waits on an overlapped handle, cancelled when the wait runs out,
// would hand over by itself, but Wine answers it as pending and never completes it.
FileLockAnswer Win32Platform::LockFile(const std::u16string& path, std::uint32_t waitMilliseconds) {
    FileLockAnswer answer;
    ScopedFileHandle file(OpenOrCreate(path));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.IsOpen() || !IsLockableFile(file.Get(), path, information)) {
        return answer;
    }
    const ULONGLONG deadline = GetTickCount64() + waitMilliseconds;
    WakeEvent wake;
    bool waited = false;
    while (!TryLock(file.Get())) {
        if (GetLastError() != ERROR_LOCK_VIOLATION) {
            return answer;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            answer.status = FileLockStatus::timedOut;
            return answer;
        }
        if (!waited) {
            waited = true;
            wake.Open(WakeEventName(information));
            continue;
        }
        const ULONGLONG left = deadline - now;
        wake.Wait(left < pollMilliseconds ? static_cast<DWORD>(left) : pollMilliseconds);
    }
    if (!wake.IsOpen()) {
        wake.Open(WakeEventName(information));
    }
    answer.lock = std::make_unique<Win32FileLock>(file.Get(), std::move(wake));
    file.Release();
    answer.status = FileLockStatus::held;
    return answer;
}

}  // namespace lumenpyx::platform::win32
