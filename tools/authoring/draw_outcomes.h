// What the component's draw gives a layer for each of the 100 numbers it can draw, found by
// running the draw itself once per number, and the split that follows when every number is
// equally likely.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/layer_entry.h"

namespace lumenpyx::authoring {

// The numbers r = rand() % 100 the draw takes.
inline constexpr std::int32_t drawNumbers = 100;

// A seed after which the generator's first number makes the draw take r (0 to 99).
std::uint32_t SeedDrawing(std::int32_t r);

// Per strategy index, the hit the draw sets for each r.
using HitsByNumber = std::array<std::vector<std::int32_t>, drawNumbers>;
HitsByNumber DrawEveryNumber(const std::vector<StrategyEntry>& strategies);

// Counts over the 100 numbers, each worth one percent.
struct ExpectedSplit {
    // Per strategy index: the numbers for which the host is answered that strategy (the first
    // one hit).
    std::vector<std::int32_t> answered;
    // Per strategy index: the numbers that set the strategy's hit at all.
    std::vector<std::int32_t> hit;
    std::int32_t nothingHit = 0;  // numbers that hit no strategy: the host is answered 0
    std::int32_t severalHit = 0;  // numbers that set more than one hit
};
ExpectedSplit SplitOf(const std::vector<StrategyEntry>& strategies);

// The index of the strategy the host is answered for these hits, or -1 for none.
std::int32_t AnsweredIndex(const std::vector<StrategyEntry>& strategies);

}  // namespace lumenpyx::authoring
