#include "platform/terminal.h"

#include <unistd.h>

#include <cstdio>

namespace lumenpyx::platform {

bool StandardOutputTakesColour() {
    return ::isatty(STDOUT_FILENO) == 1;
}

std::string StandardInputBytes() {
    std::string bytes;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        bytes.append(buffer, read);
    }
    return bytes;
}

}  // namespace lumenpyx::platform
