/*
 * Decides whether output gets ANSI colour, testing NO_COLOR before the terminal, and wraps text in
 * a bold red sequence closed by a reset.
 */
#include "output_colour.h"

#include <cstdlib>

#include "platform/terminal.h"

namespace pyx {

bool ColourWanted() {
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour != nullptr && noColour[0] != '\0') {
        return false;
    }
    return lumenpyx::platform::StandardOutputTakesColour();
}

std::string ErrorColoured(const std::string& text, bool colour) {
    return colour ? "\x1b[1;31m" + text + "\x1b[0m" : text;
}

}  // namespace pyx
