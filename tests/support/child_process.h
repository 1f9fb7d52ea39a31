// A child process that a test starts, may kill at any moment, and reaps. Each build has its own
// half of this unit (fork/exec and SIGKILL, or CreateProcessW and TerminateProcess). Under Wine
// the child is started by the Windows test program itself, so it runs in the same prefix and
// sees the same registry and the test program's environment.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumenpyx::testing {

// Where a child's standard streams go instead of the test program's own.
struct StandardFiles {
    std::filesystem::path output;
    std::filesystem::path errors;
    std::filesystem::path input;  // read as standard input; empty keeps the test program's
};

class ChildProcess {
  public:
    // Starts the program; each argument (UTF-8) reaches it as one argument, spaces included.
    // Throws std::runtime_error when the system cannot start it.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::optional<StandardFiles>& standardFiles = std::nullopt);
    // Kills and reaps the child if it is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Ends the child at once, as a crash or a user ending the task does; harmless when it has
    // ended already.
    void Kill();
    // True once the child has ended (it is reaped then); does not wait.
    bool HasEnded();
    // Waits for the end: the exit code, or -1 when the child was killed or crashed.
    int Wait();
    // HasEnded and Wait throw std::system_error when the system cannot tell how the child ended
    // (it was reaped elsewhere, the handle is gone); the child then counts as ended with -1 and
    // is never signalled again, since its process id may already name another process.

  private:
    // What the destructor does with a child still running; a failed wait leaves nothing to reap.
    void KillAndReap() noexcept;

    struct Process;
    std::unique_ptr<Process> process;
};

}  // namespace lumenpyx::testing
