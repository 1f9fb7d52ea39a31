// The POSIX shell's half of running a child.
#include <sys/wait.h>

#include "end_to_end/support/child_process.h"

namespace lumenpyx::testing {

std::string QuotedForShell(const std::string& argument) {
    std::string quoted = "'";
    for (const char character : argument) {
        quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
    }
    return quoted + "'";
}

int ExitCodeOfSystem(int status) {
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellCommand(const std::string& command) {
    return command;
}

}  // namespace lumenpyx::testing
