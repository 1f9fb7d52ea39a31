// When a kept parse of the registry file can be trusted: a file's times move in steps of the
// system's coarse clock (whole seconds on some file systems), so a write within the step of
// the last one may leave the file's identity as it was.
#pragma once

#include <time.h>

namespace lumenpyx::platform::posix {

// Whether a file whose times are modified and changed, read at readAt, may still be written
// again without its times showing it, on a clock that moves in steps of clockStep: true while
// the later of its times is less than two steps back, one second more when both times are
// whole seconds, and when it is ahead of the reading.
bool FileMayChangeUnseen(const timespec& modified, const timespec& changed, const timespec& readAt,
                         const timespec& clockStep);

}  // namespace lumenpyx::platform::posix
