// The POSIX half of the child process: fork and exec, SIGKILL, waitpid.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "support/child_process.h"

namespace lumenpyx::testing {

// The id is -1 until fork has answered. Once reaped is true, exitCode is final, and Kill, HasEnded
// and Wait make no more system calls about the child.
struct ChildProcess::Process {
    pid_t id = -1;
    bool reaped = false;
    int exitCode = -1;

    void Reaped(int status) {
        // A child that called exit(3) gives 3; one ended by SIGKILL did not exit by itself and
        // gives -1.
        reaped = true;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    [[noreturn]] void Lost(const char* what) {
        // Saved first, because later calls may overwrite errno.
        const int error = errno;
        reaped = true;
        exitCode = -1;
        throw std::system_error(error, std::generic_category(), what);
    }
};

namespace {

// In the child, between fork and exec: only calls that are safe there.
void RedirectTo(const char* path, int descriptor, int flags) {
    const int file = ::open(path, flags, 0644);
    // Failure here can only be told through the exit status, so the child ends with 127. _exit
    // skips the exit handlers and stream buffers copied from the test program.
    if (file < 0 || ::dup2(file, descriptor) < 0) {
        ::_exit(127);
    }
    ::close(file);
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const std::optional<StandardFiles>& standardFiles)
    : process(std::make_unique<Process>()) {
    // All strings and the argument array are built before fork: if another thread held the heap
    // lock at that moment, allocating in the child could hang.
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Taken by reference, since argv points into these strings; texts must not change from here
    // on.
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const std::string outputPath = standardFiles ? standardFiles->output.string() : std::string();
    const std::string errorPath = standardFiles ? standardFiles->errors.string() : std::string();
    const std::string inputPath = standardFiles ? standardFiles->input.string() : std::string();
    process->id = ::fork();
    if (process->id < 0) {
        throw std::runtime_error("fork failed");
    }
    if (process->id == 0) {
        if (standardFiles) {
            constexpr int written = O_WRONLY | O_CREAT | O_TRUNC;
            RedirectTo(outputPath.c_str(), STDOUT_FILENO, written);
            RedirectTo(errorPath.c_str(), STDERR_FILENO, written);
            if (!inputPath.empty()) {
                RedirectTo(inputPath.c_str(), STDIN_FILENO, O_RDONLY);
            }
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess() {
    // Killing comes first, or Wait would block until the child ended on its own.
    KillAndReap();
}

void ChildProcess::Kill() {
    // A child that has ended but is not reaped still occupies its process id, so the signal cannot
    // reach another process.
    if (!process->reaped) {
        ::kill(process->id, SIGKILL);
    }
}

bool ChildProcess::HasEnded() {
    if (!process->reaped) {
        int status = 0;
        const pid_t answer = ::waitpid(process->id, &status, WNOHANG);
        // With WNOHANG, 0 means still running. An interrupted call is treated the same way, and
        // the caller simply asks again.
        if (answer == process->id) {
            process->Reaped(status);
        } else if (answer < 0 && errno != EINTR) {
            process->Lost("waitpid failed");
        }
    }
    return process->reaped;
}

int ChildProcess::Wait() {
    if (!process->reaped) {
        int status = 0;
        pid_t answer = -1;
        // A signal handled by the test program can interrupt the wait without the child having
        // ended.
        do {
            answer = ::waitpid(process->id, &status, 0);
        } while (answer < 0 && errno == EINTR);
        if (answer < 0) {
            process->Lost("waitpid failed");
        }
        process->Reaped(status);
    }
    return process->exitCode;
}

}  // namespace lumenpyx::testing
