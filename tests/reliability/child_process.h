// A child process that a test starts, may kill at any moment, and reaps. Each build has its own
// half of this unit (fork/exec and SIGKILL, or CreateProcessW and TerminateProcess).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumenpyx::testing {

class ChildProcess {
  public:
    // Starts the program; each argument reaches it as one argument. Throws std::runtime_error
    // when the system cannot start it.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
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

  private:
    struct Process;
    std::unique_ptr<Process> process;
};

}  // namespace lumenpyx::testing
