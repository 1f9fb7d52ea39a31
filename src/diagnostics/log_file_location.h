// Where the diagnostics log lives: "log\lumenpyx.log" in the host executable's directory.
#pragma once

#include <string>
#include <string_view>

namespace lumenpyx {

// The directory part of an executable's path, with a final "\": the file name is cut at the
// last separator as PathRemoveFileSpecW cuts it, a root ("C:\", "\", "/") keeping its
// separator. "/" counts as a separator too, since POSIX executable paths use it. A path
// without separator leaves nothing before the final "\" is added, so the result is empty.
std::u16string ExecutableDirectory(std::u16string_view executablePath);

// The full path of the log file for the host executable's path.
std::u16string LogFilePath(std::u16string_view executablePath);

}  // namespace lumenpyx
