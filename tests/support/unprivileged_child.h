// Runs a check in a child process that has given up root's rights for those of the user
// "nobody", for behaviour that only another user meets: files it may read but not write, a
// process it may not signal. POSIX only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace lumenpyx::testing {

struct UnprivilegedOutcome {
    bool passed = false;
    // Whether the child was still running at the end of the patience, so that the rescue ran.
    bool rescued = false;
    // What the child printed to standard error on the way.
    std::string errors;
};

// What frees a child that waits where it should not, with root's rights, and how long the
// child may take before it is called.
struct Rescue {
    std::function<void()> free;
    std::chrono::milliseconds patience{10000};
};

// The check's answer in a forked child running as "nobody", without supplementary groups.
// Empty, with the reason in skipReason, where no such child can be had: the tests do not run
// as root, or the system has no user "nobody".
std::optional<UnprivilegedOutcome> RunAsUnprivilegedUser(const std::function<bool()>& check,
                                                         std::string& skipReason,
                                                         const Rescue& rescue = {});

}  // namespace lumenpyx::testing
