/*
 * Weighs the file's age at reading against a margin, both in signed 64-bit nanoseconds.
 */
#include "platform/posix/registry_file_change.h"

#include <algorithm>
#include <cstdint>

namespace lumenpyx::platform::posix {
namespace {

std::int64_t Nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

bool FileMayChangeUnseen(const timespec& modified, const timespec& changed, const timespec& readAt,
                         const timespec& clockStep) {
    // With a 4 ms step the margin is 8 ms, so an age of 5 ms answers true and 8 ms false;
    // whole-second times make it 1.008 s.
    std::int64_t margin = 2 * Nanoseconds(clockStep);
    if (modified.tv_nsec == 0 && changed.tv_nsec == 0) {
        margin += 1'000'000'000;
    }
    const std::int64_t latest = std::max(Nanoseconds(modified), Nanoseconds(changed));
    return Nanoseconds(readAt) - latest < margin;
}

}  // namespace lumenpyx::platform::posix
