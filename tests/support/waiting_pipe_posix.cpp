// The POSIX half of the waiting pipe: a FIFO in the file system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "support/waiting_pipe.h"

namespace lumenpyx::testing {

struct WaitingPipe::Ends {
    int bothEnds = -1;
};

WaitingPipe::WaitingPipe(const std::filesystem::path& fifoPath)
    : path(fifoPath), ends(std::make_unique<Ends>()) {
    if (::mkfifo(path.c_str(), 0666) != 0) {
        throw std::runtime_error("cannot make the FIFO " + path.string());
    }
}

WaitingPipe::~WaitingPipe() {
    if (ends->bothEnds >= 0) {
        ::close(ends->bothEnds);
    }
    ::unlink(path.c_str());
}

void WaitingPipe::ReleaseWaiters() {
    // Opening both ends never waits and completes the opens that wait for either end; closing
    // them again ends a waiting read.
    if (ends->bothEnds < 0) {
        ends->bothEnds = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    if (ends->bothEnds >= 0) {
        ::close(ends->bothEnds);
        ends->bothEnds = -1;
    }
}

std::filesystem::path WaitingPipePath(const std::filesystem::path& folder,
                                      const std::string& name) {
    return folder / name;
}

}  // namespace lumenpyx::testing
