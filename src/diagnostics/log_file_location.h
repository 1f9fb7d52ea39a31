// Where the diagnostics log lives: "log\lumenpyx.log" in the host executable's directory.
#pragma once

#include <string>
#include <string_view>

namespace lumenpyx {

// The full path of the log file for the host executable's path: the file name is cut at the
// last separator as PathRemoveFileSpecW cuts it, a root ("C:\", "\", "/") keeping its
// separator, and "\" is added as PathAddBackslashW adds it. "/" counts as a separator too,
// since POSIX executable paths use it. A path without separator leaves no directory.
std::u16string LogFilePath(std::u16string_view executablePath);

}  // namespace lumenpyx
