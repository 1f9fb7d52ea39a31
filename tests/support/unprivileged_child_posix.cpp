/*
 * Forks a child that gives up root's rights, runs the check there and passes the answer back as
 * its exit status, while its standard error goes to a scratch file. The parent polls for the
 * child's end, calls the rescue if the patience runs out, and builds the outcome from the status
 * and the file. Where no answer can be had, the result is empty and skipReason says why.
 */
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "support/file_bytes.h"
#include "support/scoped_temporary_directory.h"
#include "support/unprivileged_child.h"

namespace lumenpyx::testing {

namespace {

// Waits for the child's end, calling the rescue once should the patience run out first.
bool Reap(pid_t child, const Rescue& rescue, int& status, bool& rescued) {
    const auto deadline = std::chrono::steady_clock::now() + rescue.patience;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        // WNOHANG gives 0 while the child runs, its pid once it has ended and -1 on failure, so
        // any other answer than 0 ends the polling.
        if (ended != 0) {
            return ended == child;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    rescued = true;
    if (rescue.free) {
        rescue.free();
    }
    // This wait has no limit: after the rescue the child must end by itself.
    return ::waitpid(child, &status, 0) == child;
}

}  // namespace

std::optional<UnprivilegedOutcome> RunAsUnprivilegedUser(const std::function<bool()>& check,
                                                         std::string& skipReason,
                                                         const Rescue& rescue) {
    if (::geteuid() != 0) {
        skipReason = "the tests do not run as root, so no file of another user can be made";
        return std::nullopt;
    }
    const struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0) {
        skipReason = "the system has no user \"nobody\" to run as";
        return std::nullopt;
    }
    // Copied out because a later lookup may overwrite the record getpwnam points to.
    const uid_t user = nobody->pw_uid;
    const gid_t group = nobody->pw_gid;
    ScopedTemporaryDirectory scratch;
    const std::filesystem::path errorsPath = scratch.Path() / "errors.txt";
    // Opened before the fork, with root's rights; the child writes through the inherited
    // descriptor and needs no access to the path.
    std::FILE* errors = std::fopen(errorsPath.c_str(), "w");
    if (errors == nullptr) {
        skipReason = "no file for the child's messages";
        return std::nullopt;
    }
    // Text still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::fileno(errors), STDERR_FILENO);
        // The groups go first, as changing them needs the rights that setuid gives away. The last
        // setuid(0) has to fail: it shows that root cannot be regained.
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(group) == 0 &&
                             ::setuid(user) == 0 && ::getuid() == user && ::setuid(0) != 0;
        if (!dropped) {
            std::fprintf(stderr, "the child could not drop to nobody\n");
            std::fflush(stderr);
            ::_exit(2);
        }
        const bool passed = check();
        // _exit flushes no streams and runs no destructors, so the messages are flushed by hand
        // and the scratch directory stays for the parent.
        std::fflush(stderr);
        ::_exit(passed ? 0 : 1);
    }
    std::fclose(errors);
    if (child < 0) {
        skipReason = "the system started no child";
        return std::nullopt;
    }
    UnprivilegedOutcome outcome;
    int status = 0;
    if (!Reap(child, rescue, status, outcome.rescued)) {
        skipReason = "the child's end could not be told";
        return std::nullopt;
    }
    // A check that answers false (1), a failed drop (2) and death by a signal all count as not
    // passed.
    outcome.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.errors = ReadBytes(errorsPath).value_or("");
    return outcome;
}

}  // namespace lumenpyx::testing
