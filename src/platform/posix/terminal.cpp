/*
 * Tells whether standard output is a terminal and reads standard input whole, up to a limit.
 */
#include "platform/terminal.h"

#include <unistd.h>

#include <cstdio>

namespace lumenpyx::platform {

bool StandardOutputTakesColour() {
    return ::isatty(STDOUT_FILENO) == 1;
}

bool StandardInputBytes(std::uint64_t sizeLimit, std::string& bytes) {
    bytes.clear();
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        // bytes never outgrows sizeLimit, so the subtraction cannot wrap; exactly sizeLimit bytes
        // still pass.
        if (read > sizeLimit - bytes.size()) {
            return false;
        }
        bytes.append(buffer, read);
    }
    return true;
}

}  // namespace lumenpyx::platform
