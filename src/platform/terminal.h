// Whether the process's standard output is a terminal, for tools that colour their output. Not
// part of Platform: the component never writes to standard output.
#pragma once

namespace lumenpyx::platform {

// True when standard output is a terminal that shows ANSI colour sequences (on Windows a console,
// switched to process them); false when it is a file or a pipe.
bool StandardOutputTakesColour();

}  // namespace lumenpyx::platform
