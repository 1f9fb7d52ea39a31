/*
 * Checks how the numbers 0 to 99 are shared out among a layer's strategies. Each strategy owns a
 * slice that starts where the percentages before it add up to; the tests go from the seed that
 * forces a number, through the hits each number causes, to the shares that result and the one
 * strategy answered.
 */
#include "draw_outcomes.h"

#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "engine/random_generator.h"

namespace lumenpyx::authoring {
namespace {

// Ids count from 1 in list order, so the strategy at index i has id i + 1.
std::vector<StrategyEntry> Strategies(std::initializer_list<std::int32_t> percentages) {
    std::vector<StrategyEntry> strategies;
    std::int32_t id = 1;
    for (const std::int32_t percentage : percentages) {
        StrategyEntry strategy;
        strategy.id = id++;
        strategy.percentage = percentage;
        strategies.push_back(strategy);
    }
    return strategies;
}

TEST(DrawOutcomesTest, EachSeedMakesTheGeneratorDrawItsNumber) {
    for (std::int32_t r = 0; r < drawNumbers; ++r) {
        SeedRandom(SeedDrawing(r));
        EXPECT_EQ(Random() % 100, r) << r;
    }
}

TEST(DrawOutcomesTest, EveryNumberGivesTheHitsOfItsSlice) {
    // Indexed by the number drawn, then by strategy. The negative percentage pulls the third slice
    // back to 50 - 30 = 20, so 20 to 49 hit the first and the third strategy, while the second
    // slice ends before it starts and is never hit.
    const HitsByNumber hits = DrawEveryNumber(Strategies({50, -30, 50}));
    // Slices [0, 50), [50, 20) and [20, 70).
    EXPECT_EQ(hits[0], (std::vector<std::int32_t>{1, 0, 0}));
    EXPECT_EQ(hits[19], (std::vector<std::int32_t>{1, 0, 0}));
    EXPECT_EQ(hits[20], (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_EQ(hits[49], (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_EQ(hits[50], (std::vector<std::int32_t>{0, 0, 1}));
    EXPECT_EQ(hits[70], (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(hits[99], (std::vector<std::int32_t>{0, 0, 0}));
}

struct SplitCase {
    std::vector<std::int32_t> percentages;
    std::vector<std::int32_t> answered;
    std::vector<std::int32_t> hit;
    std::int32_t nothingHit;
    std::int32_t severalHit;
};

TEST(DrawOutcomesTest, SplitOfTheSlices) {
    // For {50, -30, 50} the third strategy is hit by 20 to 69, which is 50 numbers, but answers
    // only 50 to 69, because the first is hit earlier in the list up to 49. That leaves 30 numbers
    // with several hits and 30, from 70 on, with none.
    const SplitCase cases[] = {
        {{70, 30}, {70, 30}, {70, 30}, 0, 0}, {{30, 30}, {30, 30}, {30, 30}, 40, 0},
        {{60, 60}, {60, 40}, {60, 40}, 0, 0}, {{60, 60, 10}, {60, 40, 0}, {60, 40, 0}, 0, 0},
        {{0, 100}, {0, 100}, {0, 100}, 0, 0}, {{50, -30, 50}, {50, 0, 20}, {50, 0, 50}, 30, 30},
        {{100}, {100}, {100}, 0, 0},
    };
    for (const SplitCase& splitCase : cases) {
        std::vector<StrategyEntry> strategies;
        for (const std::int32_t percentage : splitCase.percentages) {
            // All strategies share id 7, so the split has to count by position and not by id.
            strategies.push_back(StrategyEntry{7, 0, u"", percentage});
        }
        const ExpectedSplit split = SplitOf(strategies);
        EXPECT_EQ(split.answered, splitCase.answered)
            << ::testing::PrintToString(splitCase.percentages);
        EXPECT_EQ(split.hit, splitCase.hit) << ::testing::PrintToString(splitCase.percentages);
        EXPECT_EQ(split.nothingHit, splitCase.nothingHit);
        EXPECT_EQ(split.severalHit, splitCase.severalHit);
    }
}

TEST(DrawOutcomesTest, TheAnswerIsTheFirstStrategyHit) {
    std::vector<StrategyEntry> strategies = Strategies({50, 50, 50});
    EXPECT_EQ(AnsweredIndex(strategies), -1);
    // With two hits the lower index wins, whatever the order of setting them.
    strategies[1].hit = 1;
    strategies[2].hit = 1;
    EXPECT_EQ(AnsweredIndex(strategies), 1);
}

}  // namespace
}  // namespace lumenpyx::authoring
