#include "platform/terminal.h"

#include <unistd.h>

namespace lumenpyx::platform {

bool StandardOutputTakesColour() {
    return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace lumenpyx::platform
