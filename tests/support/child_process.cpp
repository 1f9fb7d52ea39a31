#include "support/child_process.h"

#include <system_error>

namespace lumenpyx::testing {

void ChildProcess::KillAndReap() noexcept {
    Kill();
    try {
        Wait();
    } catch (const std::system_error&) {
        // The system no longer knows the child: it has ended, and nothing is left to reap.
    }
}

}  // namespace lumenpyx::testing
