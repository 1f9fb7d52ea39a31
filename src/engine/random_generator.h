// The pseudo-random generator of the draw: the C runtime's srand/rand contract with exactly the
// Windows runtime's number sequence, on every build, so that one seed gives the same draws on
// Linux and on Windows.
//
// Process-wide state. REQUIRES: external synchronisation; only the draw uses it, with the
// manager's lock held.
#pragma once

#include <cstdint>

namespace lumenpyx {

// The largest number Random answers (RAND_MAX of the Windows runtime).
inline constexpr std::int32_t randomMaximum = 0x7FFF;

// srand: the next numbers follow from the seed alone.
void SeedRandom(std::uint32_t seed);

// rand: the next number of the sequence, 0 to randomMaximum.
std::int32_t Random();

}  // namespace lumenpyx
