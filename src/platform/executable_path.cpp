/*
 * Translates between a path's length and whether it fitted the fixed buffer, for readers of the
 * path and for backends that supply it.
 */
#include "platform/executable_path.h"

#include "platform/platform.h"

namespace lumenpyx::platform {

ExecutablePathState ExecutablePathStateOf(std::uint32_t length) {
    if (length == 0) {
        return ExecutablePathState::unreadable;
    }
    return length >= maxPathUnits ? ExecutablePathState::cut : ExecutablePathState::whole;
}

ExecutablePathState WholeExecutablePath(std::u16string& path) {
    const ExecutablePathState state = ExecutablePathStateOf(CurrentPlatform().ExecutablePath(path));
    if (state == ExecutablePathState::unreadable) {
        path.clear();
    }
    return state;
}

std::uint32_t CutToPathBuffer(std::u16string_view whole, std::u16string& path) {
    if (whole.size() >= maxPathUnits) {
        // With a buffer of 260, a path of 260 units keeps 259 and answers 260, which
        // ExecutablePathStateOf reads as cut; 259 units still fit whole.
        path.assign(whole.substr(0, maxPathUnits - 1));
        return maxPathUnits;
    }
    path.assign(whole);
    return static_cast<std::uint32_t>(whole.size());
}

}  // namespace lumenpyx::platform
