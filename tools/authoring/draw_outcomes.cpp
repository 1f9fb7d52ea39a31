/*
 * Tabulates the engine's draw by seeding its generator and running DrawStrategy itself, so the
 * figures follow the real draw and not a model of it. SplitOf counts what DrawEveryNumber
 * collects, which in turn takes its seeds from SeedDrawing. These calls reseed the generator and
 * do not restore it.
 */
#include "draw_outcomes.h"

#include "engine/experiment_manager.h"
#include "engine/random_generator.h"

namespace lumenpyx::authoring {
namespace {

// The first seed for each number, found once: the generator's first value moves by about
// three for each step of the seed, so every number turns up within the first few hundred.
std::array<std::uint32_t, drawNumbers> FindSeeds() {
    std::array<std::uint32_t, drawNumbers> seeds{};
    // Kept apart from the seeds because seed 0 is a valid result and cannot mark an empty slot.
    std::array<bool, drawNumbers> found{};
    std::int32_t missing = drawNumbers;
    for (std::uint32_t seed = 0; missing > 0; ++seed) {
        SeedRandom(seed);
        const std::int32_t r = Random() % drawNumbers;
        if (!found[r]) {
            found[r] = true;
            seeds[r] = seed;
            --missing;
        }
    }
    return seeds;
}

}  // namespace

// The search runs once, on the first call, and reseeds the generator, so callers seed only after
// this returns. The index r is not checked: it must be 0 to 99.
std::uint32_t SeedDrawing(std::int32_t r) {
    static const std::array<std::uint32_t, drawNumbers> seeds = FindSeeds();
    return seeds[r];
}

HitsByNumber DrawEveryNumber(const std::vector<StrategyEntry>& strategies) {
    HitsByNumber outcomes;
    ExperimentManager manager;
    LayerEntry layer;
    layer.strategies = strategies;
    for (std::int32_t r = 0; r < drawNumbers; ++r) {
        SeedRandom(SeedDrawing(r));
        manager.DrawStrategy(layer);
        for (const StrategyEntry& strategy : layer.strategies) {
            outcomes[r].push_back(strategy.hit);
        }
    }
    return outcomes;
}

ExpectedSplit SplitOf(const std::vector<StrategyEntry>& strategies) {
    ExpectedSplit split;
    split.answered.assign(strategies.size(), 0);
    split.hit.assign(strategies.size(), 0);
    for (const std::vector<std::int32_t>& hits : DrawEveryNumber(strategies)) {
        std::int32_t hitCount = 0;
        for (std::size_t index = 0; index < hits.size(); ++index) {
            if (hits[index] == 0) {
                continue;
            }
            // The first hit in index order is the answer: hits 0, 1, 1 count as answered for index
            // 1 alone, as hit for 1 and 2, and once as several.
            if (hitCount == 0) {
                ++split.answered[index];
            }
            ++split.hit[index];
            ++hitCount;
        }
        if (hitCount == 0) {
            ++split.nothingHit;
        } else if (hitCount > 1) {
            ++split.severalHit;
        }
    }
    return split;
}

std::int32_t AnsweredIndex(const std::vector<StrategyEntry>& strategies) {
    for (std::size_t index = 0; index < strategies.size(); ++index) {
        if (strategies[index].hit != 0) {
            return static_cast<std::int32_t>(index);
        }
    }
    return -1;
}

}  // namespace lumenpyx::authoring
