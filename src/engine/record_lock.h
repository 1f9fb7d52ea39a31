// The lock file beside the record, which every process that edits the record takes for its
// read, change and write: the hosts' refresh cycles and pyx force and reset alike.
#pragma once

#include <cstdint>
#include <string>

namespace lumenpyx {

// Processes that start together wait this long for each other's cycle; past it a cycle runs
// alone, as it would without the lock, rather than hold up its host.
inline constexpr std::uint32_t recordLockWaitMilliseconds = 5000;

inline std::u16string RecordLockPath(const std::u16string& recordPath) {
    return recordPath + u".lock";
}

}  // namespace lumenpyx
