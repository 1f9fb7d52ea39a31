// Colour in pyx's output: on a terminal only, never when the output is a file or a pipe or when
// NO_COLOR is set to a non-empty text (no-color.org).
#pragma once

#include <string>

namespace pyx {

bool ColourWanted();

// The text in ANSI bold red, as compilers mark errors, or the text as it is without colour.
std::string ErrorColoured(const std::string& text, bool colour);

}  // namespace pyx
