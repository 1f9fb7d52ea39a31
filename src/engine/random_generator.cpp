#include "engine/random_generator.h"

namespace lumenpyx {
namespace {

// The Windows runtime's linear congruential step, modulo 2^32 by unsigned wrap-around.
constexpr std::uint32_t multiplier = 214013;
constexpr std::uint32_t increment = 2531011;

// Before any SeedRandom the sequence is the one of seed 1, as in the runtime.
std::uint32_t state = 1;

}  // namespace

void SeedRandom(std::uint32_t seed) {
    state = seed;
}

std::int32_t Random() {
    state = state * multiplier + increment;
    return static_cast<std::int32_t>((state >> 16) & static_cast<std::uint32_t>(randomMaximum));
}

}  // namespace lumenpyx
