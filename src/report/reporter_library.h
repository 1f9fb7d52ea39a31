// Finding and loading the telemetry reporter library "rquill.dll".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumenpyx {

// The search's work buffer holds this many UTF-16 units, the terminating zero included.
inline constexpr std::size_t reporterPathCapacity = 520;

// Appends as much of the text as the work buffer still holds, as a bounded concatenation does.
void AppendBounded(std::u16string& buffer, std::u16string_view text);

// Cuts a path to its directory: the last separator and what follows it go, then one "\" is
// appended unless the rest already ends in "\" or "/". False, leaving the path, when it has
// no separator. "/" is taken as a separator as well as "\", since POSIX executable paths use
// it; Windows executable paths never end in "/" after their last "\", so they cut the same.
bool CutToDirectory(std::u16string& buffer);

// The antivirus installation directory from its "ProgramPath" value, with a final separator,
// into the buffer. Only a REG_SZ of 6 to 516 bytes is accepted.
bool ReadProgramPath(std::u16string& buffer);

// The reporter library: one already loaded, else the first found of the executable's
// "operation\cas\", the executable's directory, the antivirus installation's "operation\cas\"
// and the relative "operation\cas\" through the system's library search. Null when none.
platform::ModuleHandle LocateReporterLibrary();

}  // namespace lumenpyx
