#include "platform/terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace lumenpyx::platform {

bool StandardOutputTakesColour() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output == INVALID_HANDLE_VALUE || output == nullptr || GetConsoleMode(output, &mode) == 0) {
        return false;
    }
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool StandardInputBytes(std::uint64_t sizeLimit, std::string& bytes) {
    // The C runtime opens it in text mode, which would end a UTF-16 text at its first 0x1A byte.
    _setmode(_fileno(stdin), _O_BINARY);
    bytes.clear();
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        if (read > sizeLimit - bytes.size()) {
            return false;
        }
        bytes.append(buffer, read);
    }
    return true;
}

}  // namespace lumenpyx::platform
