#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/native_path.h"
#include "platform/posix/posix_platform.h"

namespace lumenpyx::platform::posix {
namespace {

// How long a waiter sleeps between two tries: short beside a cycle, long beside a try.
constexpr long pollNanoseconds = 2'000'000;

// An flock lock belongs to the open file description: the kernel frees it when the last
// descriptor closes, which a killed process's exit does too.
class PosixFileLock final : public FileLock {
  public:
    explicit PosixFileLock(int lockedDescriptor) : descriptor(lockedDescriptor) {}
    ~PosixFileLock() override { ::close(descriptor); }
    PosixFileLock(const PosixFileLock&) = delete;
    PosixFileLock& operator=(const PosixFileLock&) = delete;

  private:
    int descriptor;
};

std::int64_t MonotonicMilliseconds() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Opens the lock file without blocking on what is not a regular file, creating it when missing.
// Locking needs no write access, so a file of another user that only lets this one read it
// serves as well.
int OpenLockFile(const std::string& nativePath) {
    constexpr int flags = O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int descriptor = ::open(nativePath.c_str(), O_RDWR | flags, 0666);
    if (descriptor < 0 && errno == EACCES) {
        descriptor = ::open(nativePath.c_str(), O_RDONLY | flags, 0666);
    }
    if (descriptor < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace

FileLockAnswer PosixPlatform::LockFile(const std::u16string& path, std::uint32_t waitMilliseconds) {
    FileLockAnswer answer;
    const int descriptor = OpenLockFile(NativePath(path));
    if (descriptor < 0) {
        return answer;
    }
    const std::int64_t deadline = MonotonicMilliseconds() + waitMilliseconds;
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            ::close(descriptor);
            return answer;
        }
        if (MonotonicMilliseconds() >= deadline) {
            ::close(descriptor);
            answer.status = FileLockStatus::timedOut;
            return answer;
        }
        const struct timespec pause { 0, pollNanoseconds };
        ::nanosleep(&pause, nullptr);
    }
    try {
        answer.lock = std::make_unique<PosixFileLock>(descriptor);
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    answer.status = FileLockStatus::held;
    return answer;
}

}  // namespace lumenpyx::platform::posix
