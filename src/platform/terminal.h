// The process's standard streams, for tools: whether standard output takes colour, and the
// bytes of standard input. Not part of Platform: the component never uses either.
#pragma once

#include <cstdint>
#include <string>

namespace lumenpyx::platform {

// True when standard output is a terminal that shows ANSI colour sequences (on Windows a console,
// switched to process them); false when it is a file or a pipe.
bool StandardOutputTakesColour();

// Standard input's bytes to its end into bytes, as a file's would be read: on Windows in binary
// mode, so that neither a CR LF pair nor a Ctrl-Z byte in them is taken for a line break or an
// end. False, having read no further, as soon as there are more than sizeLimit bytes.
bool StandardInputBytes(std::uint64_t sizeLimit, std::string& bytes);

}  // namespace lumenpyx::platform
