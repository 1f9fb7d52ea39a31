/*
 * Turns errno and the dynamic loader's own message into optional text. ClearLastError belongs
 * before the call being watched, because a successful call may leave an older errno standing.
 */
#include "platform/system_error.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/native_path.h"

namespace lumenpyx::platform {

void ClearLastError() {
    // dlerror may itself set errno, so it goes first.
    ::dlerror();
    errno = 0;
}

std::optional<std::string> LastErrorText() {
    if (errno == 0) {
        return std::nullopt;
    }
    return std::string(std::strerror(errno));
}

bool LastErrorIsAccessDenied() {
    return errno == EACCES || errno == EPERM;
}

std::optional<std::string> LastLoadErrorText() {
    // dlerror hands out its message once and clears it, so a second call here falls back to errno.
    if (const char* loader = ::dlerror()) {
        return std::string(loader);
    }
    return LastErrorText();
}

std::optional<std::string> ReadingProblem(const std::u16string& path) {
    // O_NONBLOCK: a FIFO would hold open() until a writer appears.
    const int descriptor =
        ::open(posix::NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return std::string(std::strerror(errno));
    }
    struct stat status {};
    // Asks the open descriptor rather than the path, so the answer concerns the very file opened;
    // a failed fstat counts as not regular.
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    ::close(descriptor);
    if (!regular) {
        return std::string(notARegularFile);
    }
    return std::nullopt;
}

}  // namespace lumenpyx::platform
