// The POSIX shell's half of running a child.
#include <sys/wait.h>

#include <cstdlib>

#include "end_to_end/support/child_process.h"

namespace lumenpyx::testing {

std::string QuotedForShell(const std::string& argument) {
    std::string quoted = "'";
    for (const char character : argument) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'.
        quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
    }
    return quoted + "'";
}

int RunShellCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    // A child ended by a signal has no exit code and gives -1.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace lumenpyx::testing
