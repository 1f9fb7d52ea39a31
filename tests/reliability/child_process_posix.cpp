// The POSIX half of the child process: fork and exec, SIGKILL, waitpid.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "child_process.h"

namespace lumenpyx::testing {

// exitCode means something only once reaped is true. After that the system may give the id to
// another process, so every call checks reaped before using it.
struct ChildProcess::Process {
    pid_t id = -1;
    bool reaped = false;
    int exitCode = -1;
};

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments)
    : process(std::make_unique<Process>()) {
    // argv holds pointers into these strings, so texts must not change once argv is filled. Both
    // are built before the fork, which leaves the child nothing to allocate.
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    process->id = ::fork();
    if (process->id < 0) {
        // The destructor does not run for a constructor that throws, so an id of -1 never reaches
        // kill, where it would address every process the user may signal.
        throw std::runtime_error("fork failed");
    }
    // execv returns only on failure. _exit then ends the child without running the exit handlers
    // or flushing the streams copied from the parent, and the parent sees exit code 127.
    if (process->id == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (!process->reaped) {
        // SIGKILL alone leaves a zombie; the Wait after it reaps the child.
        Kill();
        Wait();
    }
}

void ChildProcess::Kill() {
    if (!process->reaped) {
        ::kill(process->id, SIGKILL);
    }
}

bool ChildProcess::HasEnded() {
    if (!process->reaped) {
        int status = 0;
        // With WNOHANG the call returns 0 while the child still runs, so only its own id means
        // that it was reaped.
        if (::waitpid(process->id, &status, WNOHANG) == process->id) {
            process->reaped = true;
            process->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    return process->reaped;
}

int ChildProcess::Wait() {
    if (!process->reaped) {
        int status = 0;
        while (::waitpid(process->id, &status, 0) < 0) {
        }
        process->reaped = true;
        process->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return process->exitCode;
}

}  // namespace lumenpyx::testing
