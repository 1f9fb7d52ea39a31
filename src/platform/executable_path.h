// The host executable's path as the component reads it: into the classic buffer of 260 UTF-16
// units (ExecutablePath), where a path that fills the buffer may have been cut. One rule for
// every reader of the path, and one for the backends that read the whole path themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumenpyx::platform {

enum class ExecutablePathState {
    unreadable,  // the read failed
    cut,         // the path filled the buffer: its end, the last separator too, may be missing
    whole,
};

// What an answer of ExecutablePath says of the path: 0 is a failed read; the buffer's size,
// maxPathUnits (or more, which no system answers), leaves no room for the terminating zero, so
// the path may have been cut; anything shorter is the whole path.
ExecutablePathState ExecutablePathStateOf(std::uint32_t length);

// Reads the executable's path with CurrentPlatform().ExecutablePath into path (empty when
// unreadable) and tells what it is; only a whole path names the executable's folder.
ExecutablePathState WholeExecutablePath(std::u16string& path);

// What ExecutablePath answers for the whole path the system gave: the path and its length when
// it fits the buffer with its terminating zero; else its first maxPathUnits - 1 units and
// maxPathUnits. For a backend that reads the whole path itself (POSIX, the memory double).
std::uint32_t CutToPathBuffer(std::u16string_view whole, std::u16string& path);

}  // namespace lumenpyx::platform
