// cmd.exe's half of running a child: std::system hands the line to "cmd /c".
#include "end_to_end/support/child_process.h"

namespace lumenpyx::testing {

// The runtime's argument rules: backslashes are literal unless they precede a quotation mark.
std::string QuotedForShell(const std::string& argument) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char character : argument) {
        if (character == '\\') {
            ++backslashes;
            continue;
        }
        if (character == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += character;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

int ExitCodeOfSystem(int status) {
    return status;
}

// cmd takes away the first and the last quotation mark of a line that starts with one, so the
// whole line gets a pair of its own.
std::string ShellCommand(const std::string& command) {
    return "\"" + command + "\"";
}

}  // namespace lumenpyx::testing
