// cmd.exe's half of running a child: _wsystem hands the line to "cmd /c" as UTF-16, so that
// arguments outside the ANSI code page arrive whole.
#include <stdlib.h>

#include "end_to_end/support/child_process.h"
#include "platform/text_conversion.h"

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

// cmd takes away the first and the last quotation mark of a line that starts with one, so the
// whole line gets a pair of its own.
int RunShellCommand(const std::string& command) {
    const std::u16string line = platform::DecodeUtf8("\"" + command + "\"");
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return _wsystem(reinterpret_cast<const wchar_t*>(line.c_str()));
}

}  // namespace lumenpyx::testing
