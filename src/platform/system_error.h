// The system's own words for a failure, for the tools' messages. Not part of Platform: the
// component never words a system error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumenpyx::platform {

// What ReadingProblem answers for a FIFO, a pipe, a device or a socket.
inline constexpr std::string_view notARegularFile = "not a regular file";

// Forgets the calling thread's last error (errno, GetLastError), so that LastErrorText tells
// only of a failure that comes after.
void ClearLastError();

// The calling thread's last error in the system's words, such as "Permission denied"; empty when
// none was recorded since ClearLastError.
std::optional<std::string> LastErrorText();

// True when the calling thread's last error is a refused access (EACCES or EPERM;
// ERROR_ACCESS_DENIED): most likely another user's file or folder.
bool LastErrorIsAccessDenied();

// Why the last LoadModule of the calling thread failed, in the loader's words (POSIX: dlerror,
// else the last error; Windows: the last error); empty when it gave none.
std::optional<std::string> LastLoadErrorText();

// Why the file at the path cannot be opened for reading: the system's words, or notARegularFile
// for a FIFO, a pipe, a device or a socket; empty when it can be. Opens without waiting on it
// and reads nothing (Windows: a named pipe is connected to, as any open of it does).
std::optional<std::string> ReadingProblem(const std::u16string& path);

}  // namespace lumenpyx::platform
