#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/posix/native_path.h"
#include "platform/posix/posix_platform.h"

namespace lumenpyx::platform::posix {
namespace {

// How long a waiter sleeps at most before it tries again when no close woke it: a holder whose
// descriptor a forked child still shares lets go without a close, and a folder that reports no
// closes (a network share) reports none at all.
constexpr int pollMilliseconds = 2;

// A lock file this process creates may be locked by every user of the data folder: reading it
// is enough, whatever the umask.
constexpr mode_t lockFileMode = 0644;

// How often a lock file that vanished between the open and the creation is looked for again.
constexpr int openAttempts = 3;

// Wakes a waiter as soon as a lock file is closed: a holder closes it as it lets go, and so does
// the end of its process. Without a watch (the system's limit on watches reached) the wait is
// a plain sleep. Closing a watch may wait for the kernel to retire it (tens of milliseconds
// under load), so a waiter that won keeps its watch until it lets go of the lock.
class CloseWatch {
  public:
    explicit CloseWatch(const std::string& nativePath)
        : descriptor(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (descriptor >= 0 &&
            ::inotify_add_watch(descriptor, nativePath.c_str(),
                                IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_DONT_FOLLOW) < 0) {
            ::close(descriptor);
            descriptor = -1;
        }
    }
    ~CloseWatch() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    CloseWatch(CloseWatch&& other) noexcept : descriptor(other.descriptor) {
        other.descriptor = -1;
    }
    CloseWatch& operator=(CloseWatch&&) = delete;
    CloseWatch(const CloseWatch&) = delete;
    CloseWatch& operator=(const CloseWatch&) = delete;

    // Returns when a close was seen or the time has passed, whichever comes first.
    void Wait(int milliseconds) {
        if (descriptor < 0) {
            const struct timespec pause { 0, static_cast<long>(milliseconds) * 1'000'000 };
            ::nanosleep(&pause, nullptr);
            return;
        }
        struct pollfd watched {
            descriptor, POLLIN, 0
        };
        if (::poll(&watched, 1, milliseconds) > 0) {
            alignas(struct inotify_event) char events[4096];
            while (::read(descriptor, events, sizeof events) > 0) {
            }
        }
    }

  private:
    int descriptor;
};

// An flock lock belongs to the open file description: the kernel frees it when the last
// descriptor closes, which a killed process's exit does too. It is let go of before the close,
// since a child forked without exec shares the description and would hold it on.
class PosixFileLock final : public FileLock {
  public:
    PosixFileLock(int lockedDescriptor, std::optional<CloseWatch> waitersWatch)
        : descriptor(lockedDescriptor), watch(std::move(waitersWatch)) {}
    ~PosixFileLock() override {
        ::flock(descriptor, LOCK_UN);
        ::close(descriptor);
    }
    PosixFileLock(const PosixFileLock&) = delete;
    PosixFileLock& operator=(const PosixFileLock&) = delete;

  private:
    int descriptor;
    // The watch this process waited with, if any: closed after the lock is let go of.
    std::optional<CloseWatch> watch;
};

std::int64_t MonotonicMilliseconds() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Opens an existing lock file for reading and writing, or for reading alone where only that is
// allowed: locking needs no write access, so a file of another user that lets this one read it
// serves as well.
int OpenExisting(const std::string& nativePath, int flags) {
    const int descriptor = ::open(nativePath.c_str(), O_RDWR | flags);
    if (descriptor >= 0 || errno != EACCES) {
        return descriptor;
    }
    return ::open(nativePath.c_str(), O_RDONLY | flags);
}

// Creates the lock file where none exists, never through a link (an exclusive creation fails on
// any name that exists), with the mode that lets every user lock it: the umask narrows the
// mode given at creation, so it is set again on the file this call made, and on no other.
int CreateNew(const std::string& nativePath, int flags) {
    const int descriptor =
        ::open(nativePath.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, lockFileMode);
    if (descriptor >= 0) {
        ::fchmod(descriptor, lockFileMode);
    }
    return descriptor;
}

// Opens the lock file without following a link or blocking on what is not a regular file,
// creating it when missing. Only a regular file with one name is kept: another name for it
// could be any file the process may read, the record included.
int OpenLockFile(const std::string& nativePath) {
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int descriptor = -1;
    for (int attempt = 0; attempt < openAttempts && descriptor < 0; ++attempt) {
        descriptor = OpenExisting(nativePath, flags);
        if (descriptor < 0 && errno == ENOENT) {
            descriptor = CreateNew(nativePath, flags);
        }
        if (descriptor < 0 && errno != ENOENT && errno != EEXIST) {
            return -1;
        }
    }
    if (descriptor < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Tries the lock without blocking: true once held; false, with errno, otherwise.
bool TryLock(int descriptor) {
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The watch is set before the first try, so a holder that closes between a refused try and the
// wait still wakes the waiter.
FileLockAnswer PosixPlatform::LockFile(const std::u16string& path, std::uint32_t waitMilliseconds) {
    FileLockAnswer answer;
    const std::string nativePath = NativePath(path);
    const int descriptor = OpenLockFile(nativePath);
    if (descriptor < 0) {
        return answer;
    }
    const std::int64_t deadline = MonotonicMilliseconds() + waitMilliseconds;
    std::optional<CloseWatch> watch;
    while (!TryLock(descriptor)) {
        if (errno != EWOULDBLOCK) {
            ::close(descriptor);
            return answer;
        }
        const std::int64_t left = deadline - MonotonicMilliseconds();
        if (left <= 0) {
            ::close(descriptor);
            answer.status = FileLockStatus::timedOut;
            return answer;
        }
        if (!watch.has_value()) {
            // Set up at the first refusal only, so a lock that is free costs no watch; the try
            // that follows it sees any close the watch missed.
            watch.emplace(nativePath);
            continue;
        }
        watch->Wait(static_cast<int>(left < pollMilliseconds ? left : pollMilliseconds));
    }
    try {
        answer.lock = std::make_unique<PosixFileLock>(descriptor, std::move(watch));
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    answer.status = FileLockStatus::held;
    return answer;
}

}  // namespace lumenpyx::platform::posix
