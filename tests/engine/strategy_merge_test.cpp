/*
 * Tests the merging of a configuration into an ExperimentManager's layer table: whole merges
 * first, then single steps such as one draw or the purge. A scripted clock supplies two readings
 * per merge, the first becoming the stamp of the configured layers and the second the generator's
 * seed. Layers are visited in ascending id order; a kept layer takes no draw and a redrawn one
 * takes exactly one, so an expected hit depends on the seed and on the redrawn layers before it.
 * Expected draws are computed here separately and compared with the stored hits and with the
 * generator's next value.
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/experiment_manager.h"
#include "engine/random_generator.h"
#include "platform/platform.h"
#include "support/memory_platform.h"

namespace lumenpyx {
namespace {

// The clock of the in-memory platform, counting how often it is read.
class CountingClock : public testing::MemoryPlatform {
  public:
    // Counts the call and leaves the answer to the base class, so readings queued there still
    // arrive.
    std::int64_t UtcSeconds() override {
        ++reads;
        return MemoryPlatform::UtcSeconds();
    }
    // A merge must leave this at 2: one reading for the stamp, one for the seed.
    int reads = 0;
};

// A strategy as the cases write it: id, percentage, and the hit and name where they matter.
struct Slice {
    std::int32_t id;
    std::int32_t percentage;
    std::int32_t hit = 0;
    std::u16string name = u"";
};

// Leaves the stamp at its default, so a stamp found after a merge was written by the merge. Slices
// keep their written order, which matters because a strategy's range of draws starts where the
// percentages before it end.
LayerEntry Layer(const std::u16string& id, std::int32_t ver, std::int32_t consistent,
                 std::initializer_list<Slice> slices) {
    LayerEntry layer;
    layer.id = id;
    layer.ver = ver;
    layer.consistent = consistent;
    for (const Slice& slice : slices) {
        StrategyEntry strategy;
        strategy.id = slice.id;
        strategy.hit = slice.hit;
        strategy.name = slice.name;
        strategy.percentage = slice.percentage;
        layer.strategies.push_back(strategy);
    }
    return layer;
}

LayerTable Table(std::initializer_list<LayerEntry> entries) {
    LayerTable table;
    for (const LayerEntry& entry : entries) {
        // Keyed by the entry's own id: a repeated id would leave just the last entry, and the
        // order written in a test case gives way to id order.
        table[entry.id] = entry;
    }
    return table;
}

// The draws r = rand() % 100 that a seed gives, from the runtime's formula, independently of
// the product's generator.
std::vector<std::int32_t> ExpectedDraws(std::uint32_t seed, std::size_t count) {
    std::vector<std::int32_t> draws;
    // Unsigned, so the multiplication wraps modulo 2^32 as the formula needs; signed overflow
    // would be undefined.
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 214013u + 2531011u;
        // Only 15 bits of the state go into a draw, while the whole state carries on to the next
        // step. Seed 1 gives state 2745024, which shifted right by 16 is 41, hence the draw 41.
        draws.push_back(static_cast<std::int32_t>((state >> 16) & 0x7FFF) % 100);
    }
    return draws;
}

// Leaves the stamp out of the comparison, since the expected layers built by Layer are never given
// one; callers check it separately.
void ExpectSameLayer(const LayerEntry& actual, const LayerEntry& expected) {
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.ver, expected.ver);
    EXPECT_EQ(actual.consistent, expected.consistent);
    // Fatal because the loop below indexes both vectors with the same i. It ends this function
    // only, and the calling test goes on.
    ASSERT_EQ(actual.strategies.size(), expected.strategies.size());
    for (std::size_t i = 0; i < actual.strategies.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "strategy " << i);
        EXPECT_EQ(actual.strategies[i].id, expected.strategies[i].id);
        EXPECT_EQ(actual.strategies[i].hit, expected.strategies[i].hit);
        EXPECT_EQ(actual.strategies[i].name, expected.strategies[i].name);
        EXPECT_EQ(actual.strategies[i].percentage, expected.strategies[i].percentage);
    }
}

// Seed 1 gives the draws 41, 67, 34, 0, 69 (the runtime's 41, 18467, 6334, 26500, 19169).
constexpr std::uint32_t seedOne = 1;

// One merge from start to finish: record is the manager's table beforehand, configuration the
// input, and expected the table afterwards, hits included.
struct MergeCase {
    const char* name;
    LayerTable record;
    LayerTable configuration;
    LayerTable expected;
    // Counts redrawn layers, not strategies: a layer with no strategies still adds one, while a
    // kept or purged layer adds nothing.
    std::size_t drawsConsumed;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a failure would show the struct as raw bytes.
void PrintTo(const MergeCase& merge, std::ostream* out) {
    *out << merge.name;
}

class MergeConfigurationCase : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeConfigurationCase, KeepsRedrawsAndPurges) {
    const MergeCase& merge = GetParam();
    constexpr std::int64_t now = 1700000123;
    // Declared before installed and so destroyed after it, which keeps the clock alive for as long
    // as it is installed.
    CountingClock clock;
    // The order is part of the check: were the two readings used the other way round, the layers
    // would be stamped 1 and the draws would start from 1700000123.
    clock.QueueUtcSeconds({now, seedOne});
    platform::ScopedPlatform installed(clock);

    ExperimentManager manager;
    manager.layers = merge.record;
    const LayerTable configuration = merge.configuration;
    {
        // The caller holds the lock during this merge. boost::mutex is not recursive, so a
        // MergeConfiguration that took manager.lock itself would deadlock here.
        boost::mutex::scoped_lock guard(manager.lock);
        manager.MergeConfiguration(configuration);
    }

    // Holds for every case, including the empty configuration and merges that keep all layers: the
    // seed is read even when nothing is drawn.
    EXPECT_EQ(clock.reads, 2);
    // Must stop the test on a mismatch, since the expected iterator advances once per actual layer
    // and could otherwise run past its end.
    ASSERT_EQ(manager.layers.size(), merge.expected.size());
    auto expected = merge.expected.begin();
    for (const auto& [id, layer] : manager.layers) {
        // Narrows the id one UTF-16 unit at a time, which is enough for the ASCII ids used in the
        // cases.
        SCOPED_TRACE(::testing::Message() << "layer " << std::string(id.begin(), id.end()));
        EXPECT_EQ(id, expected->first);
        ExpectSameLayer(layer, expected->second);
        // Kept layers must carry the new stamp as well as redrawn ones, because the purge erases
        // whatever is not stamped now.
        EXPECT_EQ(layer.stamp, now);
        ++expected;
    }
    // The generator has gone exactly as far as the redrawn layers took it.
    const std::vector<std::int32_t> draws = ExpectedDraws(seedOne, merge.drawsConsumed + 1);
    // Takes one more value, which must be the draw right after those consumed. With seed 1, no
    // redraw gives 41 here, one gives 67 and two give 34.
    EXPECT_EQ(Random() % 100, draws.back());
    EXPECT_EQ(configuration.size(), merge.configuration.size());
}

// A layer is kept only if its record has the configured ver and a nonzero consistent; the
// configured consistent and strategies do not count. Under seed 1 the first redrawn layer gets r =
// 41, the second 67. For the huge percentages the bounds run 0, 2147483647, -2, 48, so 41 hits the
// first slice and also the third, [-2, 48). For 50, -30, 50 the slices are [0, 50), an empty one
// and [20, 70), again two hits. For 41, 0, 59 the draw 41 falls in the third slice, since upper
// bounds are excluded.
INSTANTIATE_TEST_SUITE_P(
    Merges, MergeConfigurationCase,
    ::testing::Values(
        MergeCase{"NewLayersDrawnInIdOrder",
                  {},
                  Table({Layer(u"L2", 1, 1, {{3, 100}}), Layer(u"L1", 1, 1, {{7, 50}, {8, 50}})}),
                  Table({Layer(u"L1", 1, 1, {{7, 50, 1}, {8, 50, 0}}),
                         Layer(u"L2", 1, 1, {{3, 100, 1}})}),
                  2},
        MergeCase{"KeptWhenVersionUnchangedEvenIfStrategiesChanged",
                  Table({Layer(u"L1", 1, 1, {{7, 50, 0, u"old"}, {8, 50, 1, u"old"}})}),
                  Table({Layer(u"L1", 1, 1, {{7, 100, 0, u"new"}, {9, 0, 0, u"new"}})}),
                  Table({Layer(u"L1", 1, 1, {{7, 50, 0, u"old"}, {8, 50, 1, u"old"}})}), 0},
        MergeCase{"RedrawnOnVersionChangeOthersKept",
                  Table({Layer(u"L1", 1, 1, {{7, 50, 0}, {8, 50, 1}}),
                         Layer(u"L2", 1, 1, {{3, 100, 1}})}),
                  Table({Layer(u"L1", 2, 1, {{7, 50}, {8, 50}}), Layer(u"L2", 1, 1, {{3, 100}})}),
                  Table({Layer(u"L1", 2, 1, {{7, 50, 1}, {8, 50, 0}}),
                         Layer(u"L2", 1, 1, {{3, 100, 1}})}),
                  1},
        MergeCase{"RedrawnOnLowerVersion", Table({Layer(u"L1", 5, 1, {{7, 50, 0}, {8, 50, 1}})}),
                  Table({Layer(u"L1", 4, 1, {{7, 50}, {8, 50}})}),
                  Table({Layer(u"L1", 4, 1, {{7, 50, 1}, {8, 50, 0}})}), 1},
        MergeCase{"RecordNotConsistentRedrawnAndTakesConfiguredConsistent",
                  Table({Layer(u"L1", 1, 0, {{7, 50, 0}, {8, 50, 1}})}),
                  Table({Layer(u"L1", 1, 1, {{7, 50}, {8, 50}})}),
                  Table({Layer(u"L1", 1, 1, {{7, 50, 1}, {8, 50, 0}})}), 1},
        MergeCase{"RecordNotConsistentRedrawnAgainWhenConfigurationSaysSo",
                  Table({Layer(u"L1", 1, 0, {{7, 50, 1}, {8, 50, 0}})}),
                  Table({Layer(u"L1", 1, 0, {{7, 50}, {8, 50}})}),
                  Table({Layer(u"L1", 1, 0, {{7, 50, 1}, {8, 50, 0}})}), 1},
        MergeCase{"ConfiguredConsistentChangeAloneKeepsLayer",
                  Table({Layer(u"L1", 1, 1, {{7, 50, 0}, {8, 50, 1}})}),
                  Table({Layer(u"L1", 1, 0, {{7, 50}, {8, 50}})}),
                  Table({Layer(u"L1", 1, 1, {{7, 50, 0}, {8, 50, 1}})}), 0},
        MergeCase{"UnconfiguredLayersPurged",
                  Table({Layer(u"L1", 1, 1, {{7, 50, 1}, {8, 50, 0}}),
                         Layer(u"L2", 1, 1, {{3, 100, 1}})}),
                  Table({Layer(u"L1", 1, 1, {{7, 50}, {8, 50}})}),
                  Table({Layer(u"L1", 1, 1, {{7, 50, 1}, {8, 50, 0}})}), 0},
        MergeCase{"EmptyConfigurationPurgesEverything",
                  Table({Layer(u"L1", 1, 1, {{7, 50, 1}, {8, 50, 0}})}),
                  {},
                  {},
                  0},
        MergeCase{
            "KeptLayersConsumeNoDraw", Table({Layer(u"A", 1, 1, {{1, 100, 1}})}),
            Table({Layer(u"A", 1, 1, {{1, 100}}), Layer(u"B", 1, 1, {{5, 50}, {6, 50}})}),
            Table({Layer(u"A", 1, 1, {{1, 100, 1}}), Layer(u"B", 1, 1, {{5, 50, 1}, {6, 50, 0}})}),
            1},
        MergeCase{"LayerWithoutStrategiesStillConsumesADraw",
                  {},
                  Table({Layer(u"A", 1, 1, {}), Layer(u"B", 1, 1, {{5, 50}, {6, 50}})}),
                  Table({Layer(u"A", 1, 1, {}), Layer(u"B", 1, 1, {{5, 50, 0}, {6, 50, 1}})}),
                  2},
        MergeCase{
            "PercentagesBelowHundredCanHitNothing",
            {},
            Table({Layer(u"A", 1, 1, {{1, 100}}), Layer(u"B", 1, 1, {{5, 30}, {6, 30}})}),
            Table({Layer(u"A", 1, 1, {{1, 100, 1}}), Layer(u"B", 1, 1, {{5, 30, 0}, {6, 30, 0}})}),
            2},
        MergeCase{"NoHitIsKeptLikeAnyDraw", Table({Layer(u"B", 1, 1, {{5, 30, 0}, {6, 30, 0}})}),
                  Table({Layer(u"B", 1, 1, {{5, 30}, {6, 30}})}),
                  Table({Layer(u"B", 1, 1, {{5, 30, 0}, {6, 30, 0}})}), 0},
        MergeCase{"PercentagesAboveHundredLaterSlicesCutOff",
                  {},
                  Table({Layer(u"A", 1, 1, {{1, 60}, {2, 60}, {3, 10}}),
                         Layer(u"B", 1, 1, {{1, 60}, {2, 60}, {3, 10}})}),
                  Table({Layer(u"A", 1, 1, {{1, 60, 1}, {2, 60, 0}, {3, 10, 0}}),
                         Layer(u"B", 1, 1, {{1, 60, 0}, {2, 60, 1}, {3, 10, 0}})}),
                  2},
        MergeCase{"NegativePercentageGivesTwoHits",
                  {},
                  Table({Layer(u"A", 1, 1, {{1, 50}, {2, -30}, {3, 50}})}),
                  Table({Layer(u"A", 1, 1, {{1, 50, 1}, {2, -30, 0}, {3, 50, 1}})}),
                  1},
        MergeCase{"ZeroPercentageNeverWins",
                  {},
                  Table({Layer(u"A", 1, 1, {{1, 41}, {2, 0}, {3, 59}})}),
                  Table({Layer(u"A", 1, 1, {{1, 41, 0}, {2, 0, 0}, {3, 59, 1}})}),
                  1},
        MergeCase{"HugePercentagesWrapAsThirtyTwoBitSums",
                  {},
                  Table({Layer(u"A", 1, 1, {{1, INT32_MAX}, {2, INT32_MAX}, {3, 50}})}),
                  Table({Layer(u"A", 1, 1, {{1, INT32_MAX, 1}, {2, INT32_MAX, 0}, {3, 50, 1}})}),
                  1},
        MergeCase{"HugeNegativePercentageWraps",
                  {},
                  Table({Layer(u"A", 1, 1, {{1, INT32_MIN}, {2, INT32_MIN}, {3, 42}})}),
                  Table({Layer(u"A", 1, 1, {{1, INT32_MIN, 0}, {2, INT32_MIN, 0}, {3, 42, 1}})}),
                  1},
        MergeCase{"DrawnStrategyWithIdZero",
                  {},
                  Table({Layer(u"A", 1, 1, {{0, 100}})}),
                  Table({Layer(u"A", 1, 1, {{0, 100, 1}})}),
                  1}),
    [](const ::testing::TestParamInfo<MergeCase>& caseInfo) {
        // GoogleTest makes this part of the test's name, so names must be unique within the suite
        // and hold only letters, digits or underscores.
        return std::string(caseInfo.param.name);
    });

// A layer of 100 strategies of one percent each: the one hit tells the draw r itself.
LayerEntry Probe(const std::u16string& id) {
    // Strategy i covers only r = i, so a draw of 41 hits index 41, whose id is 1041. consistent
    // keeps its default of 1, which lets a later merge of the same version keep the layer.
    LayerEntry layer;
    layer.id = id;
    layer.ver = 1;
    for (std::int32_t i = 0; i < 100; ++i) {
        StrategyEntry strategy;
        strategy.id = 1000 + i;
        strategy.percentage = 1;
        layer.strategies.push_back(strategy);
    }
    return layer;
}

// Returns the index of the hit strategy, which for a probe equals r, or -1 if nothing was hit. A
// second hit is reported as a failure, but the loop goes on and returns the last one.
std::int32_t DrawOf(const LayerEntry& probe) {
    std::int32_t drawn = -1;
    for (std::size_t i = 0; i < probe.strategies.size(); ++i) {
        if (probe.strategies[i].hit != 0) {
            EXPECT_EQ(drawn, -1) << "more than one hit";
            drawn = static_cast<std::int32_t>(i);
        }
    }
    return drawn;
}

struct SeedCase {
    std::int64_t seedReading;
    std::uint32_t seed;  // its low 32 bits
};

class MergeConfigurationSeed : public ::testing::TestWithParam<SeedCase> {};

TEST_P(MergeConfigurationSeed, DrawsFollowTheSecondClockReading) {
    const SeedCase& seedCase = GetParam();
    constexpr std::int64_t now = 1600000000;
    testing::MemoryPlatform clock;
    clock.QueueUtcSeconds({now, seedCase.seedReading});
    platform::ScopedPlatform installed(clock);

    // The manager starts empty, so all six probes are new and take six successive draws. A merge
    // that reseeded for each layer would show the first draw six times.
    const LayerTable configuration =
        Table({Probe(u"p3"), Probe(u"p1"), Probe(u"p5"), Probe(u"P2"), Probe(u"p4"), Probe(u"p0")});
    ExperimentManager manager;
    manager.MergeConfiguration(configuration);

    // Ascending id order: "P2" comes before every "p".
    const std::vector<std::u16string> order = {u"P2", u"p0", u"p1", u"p3", u"p4", u"p5"};
    const std::vector<std::int32_t> draws = ExpectedDraws(seedCase.seed, order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(DrawOf(manager.layers.at(order[i])), draws[i]) << "layer " << i;
        EXPECT_EQ(manager.layers.at(order[i]).stamp, now);
    }
}

// The seed is the reading cut to 32 bits: 0x100000007 becomes 7, and both the largest 64-bit value
// and -1 become 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(Seeds, MergeConfigurationSeed,
                         ::testing::Values(SeedCase{0, 0}, SeedCase{1, 1},
                                           SeedCase{1700000000, 1700000000u},
                                           SeedCase{0x1'0000'0007LL, 7u},
                                           SeedCase{0x7FFF'FFFF'FFFF'FFFFLL, 0xFFFFFFFFu},
                                           SeedCase{-1, 0xFFFFFFFFu}));

TEST(MergeConfiguration, SecondMergeOfTheSameConfigurationKeepsEveryDraw) {
    testing::MemoryPlatform clock;
    // Two readings per merge: the first is stamped 100 and seeded with 12345, the second stamped
    // 200 and seeded with 999.
    clock.QueueUtcSeconds({100, 12345, 200, 999});
    platform::ScopedPlatform installed(clock);
    const LayerTable configuration = Table({Probe(u"a"), Probe(u"b")});

    ExperimentManager manager;
    manager.MergeConfiguration(configuration);
    const std::int32_t firstA = DrawOf(manager.layers.at(u"a"));
    const std::int32_t firstB = DrawOf(manager.layers.at(u"b"));
    manager.MergeConfiguration(configuration);

    EXPECT_EQ(DrawOf(manager.layers.at(u"a")), firstA);
    EXPECT_EQ(DrawOf(manager.layers.at(u"b")), firstB);
    // The stamp moves on although the draw was kept; a layer left at 100 would have been purged by
    // the second merge.
    EXPECT_EQ(manager.layers.at(u"a").stamp, 200);
    EXPECT_EQ(manager.layers.at(u"b").stamp, 200);
    // The second merge reseeded the generator but drew nothing, so the first draw of seed 999 is
    // still to come.
    EXPECT_EQ(Random() % 100, ExpectedDraws(999, 1).front());
}

TEST(MergeConfiguration, RecordConsistentZeroIsDrawnInEveryMerge) {
    testing::MemoryPlatform clock;
    platform::ScopedPlatform installed(clock);
    LayerEntry probe = Probe(u"a");
    // The first merge copies this zero into the record, and a record with zero is redrawn next
    // time even though ver is unchanged.
    probe.consistent = 0;
    const LayerTable configuration = Table({probe});

    ExperimentManager manager;
    for (const std::uint32_t seed : {3u, 4u, 5u}) {
        // Seeds 3, 4 and 5 give the draws 48, 51 and 54. They all differ, so a draw kept from the
        // merge before would fail the check.
        clock.QueueUtcSeconds({50, seed});
        manager.MergeConfiguration(configuration);
        EXPECT_EQ(DrawOf(manager.layers.at(u"a")), ExpectedDraws(seed, 1).front())
            << "seed " << seed;
    }
}

TEST(MergeLayer, FindsTheEarlierEntryBeforeInserting) {
    // A layer absent from the table must be drawn even though find-or-insert creates an entry
    // with the defaults, whose ver 0 and consistent 1 would match this configuration.
    SeedRandom(seedOne);
    ExperimentManager manager;
    // Seed and stamp are set by hand, without a clock. The draw 41 lies in [0, 50), so strategy 7
    // is the one hit.
    manager.MergeLayer(Layer(u"L", 0, 1, {{7, 50}, {8, 50}}), 77);

    ExpectSameLayer(manager.layers.at(u"L"), Layer(u"L", 0, 1, {{7, 50, 1}, {8, 50, 0}}));
    EXPECT_EQ(manager.layers.at(u"L").stamp, 77);
}

struct SliceCase {
    const char* name;
    // Need not add up to 100 and may be negative; each strategy's slice runs from the sum before
    // it to the sum including it.
    std::vector<std::int32_t> percentages;
    // The hits expected for the draw r, one per strategy.
    std::vector<std::int32_t> (*hitsFor)(std::int32_t r);
};

void PrintTo(const SliceCase& slice, std::ostream* out) {
    *out << slice.name;
}

class DrawStrategySlices : public ::testing::TestWithParam<SliceCase> {};

TEST_P(DrawStrategySlices, HitsTheHalfOpenSlicesHoldingTheDraw) {
    const SliceCase& slice = GetParam();
    std::vector<bool> seen(100, false);
    // Raising the seed by one raises the generator's 15-bit output by 3 or 4 here (214013 / 65536
    // is about 3.27), so 2000 seeds pass through the residues 0 to 99 about 65 times.
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        LayerEntry layer;
        for (const std::int32_t percentage : slice.percentages) {
            StrategyEntry strategy;
            strategy.percentage = percentage;
            layer.strategies.push_back(strategy);
        }
        // Must come right before the draw, so that DrawStrategy uses the first value of this seed,
        // the one ExpectedDraws computes below.
        SeedRandom(seed);
        ExperimentManager manager;
        manager.DrawStrategy(layer);

        const std::int32_t drawn = ExpectedDraws(seed, 1).front();
        seen[static_cast<std::size_t>(drawn)] = true;
        std::vector<std::int32_t> hits;
        for (const StrategyEntry& strategy : layer.strategies) {
            hits.push_back(strategy.hit);
        }
        // Fatal, so a wrong slice is reported for one r and not again for the remaining seeds.
        ASSERT_EQ(hits, slice.hitsFor(drawn)) << "r " << drawn;
    }
    // The seeds reach every r, so every slice boundary was crossed.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Percentages, DrawStrategySlices,
    ::testing::Values(
        SliceCase{"ExactlyHundredOneHit",
                  {25, 25, 50},
                  [](std::int32_t r) {
                      // Each comparison converts to 0 or 1, the two hit values a draw writes.
                      return std::vector<std::int32_t>{r < 25, r >= 25 && r < 50, r >= 50};
                  }},
        SliceCase{"BelowHundredNoHitFromSixty",
                  {30, 30},
                  [](std::int32_t r) {
                      // For r from 60 to 99 both entries are 0, as no slice reaches that far.
                      return std::vector<std::int32_t>{r < 30, r >= 30 && r < 60};
                  }},
        SliceCase{"AboveHundredNoneLeftWithoutHit",
                  {60, 60},
                  [](std::int32_t r) {
                      // The second slice is [60, 120), so it takes every r from 60 to 99.
                      return std::vector<std::int32_t>{r < 60, r >= 60};
                  }},
        SliceCase{"NegativeMovesLaterSlicesDown",
                  {50, -30, 50},
                  [](std::int32_t r) {
                      // The running sums are 50, 20 and 70. The second slice, from 50 down to 20,
                      // is empty, and the third, [20, 70), overlaps the first, so r = 30 hits
                      // both.
                      return std::vector<std::int32_t>{r < 50, 0, r >= 20 && r < 70};
                  }},
        SliceCase{
            "SingleStrategy", {100}, [](std::int32_t) { return std::vector<std::int32_t>{1}; }}),
    [](const ::testing::TestParamInfo<SliceCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

TEST(DrawStrategy, OverwritesEarlierHits) {
    SeedRandom(seedOne);  // r = 41
    // The slices are [0, 40), [40, 100) and an empty one at 100, so only the second holds 41. Its
    // earlier 7 must become 1, and the stale hits beside it must be cleared.
    LayerEntry layer = Layer(u"L", 1, 1, {{1, 40, 1}, {2, 60, 7}, {3, 0, 1}});
    ExperimentManager manager;
    manager.DrawStrategy(layer);
    ExpectSameLayer(layer, Layer(u"L", 1, 1, {{1, 40, 0}, {2, 60, 1}, {3, 0, 0}}));
}

struct PurgeCase {
    std::int64_t stamp;
    bool kept;
};

// Erasing must not upset the walk: neighbours B and C go one after the other, as do E and F, and H
// goes at the very end of the table. Staleness means a stamp different from now, not an older one,
// so F's larger stamp is purged too.
TEST(PurgeStale, ErasesDuringTheWalkEveryEntryNotStampedNow) {
    constexpr std::int64_t now = 5;
    const std::vector<std::pair<std::u16string, PurgeCase>> entries = {
        {u"A", {5, true}},
        {u"B", {0, false}},
        {u"C", {0, false}},
        {u"D", {5, true}},
        {u"E", {-5, false}},
        {u"F", {5 + (std::int64_t{1} << 32), false}},  // equal in the low 32 bits only
        {u"G", {5, true}},
        {u"H", {4, false}},
    };
    ExperimentManager manager;
    std::vector<std::u16string> expected;
    for (const auto& [id, purge] : entries) {
        manager.layers[id].stamp = purge.stamp;
        if (purge.kept) {
            // The entries are listed in ascending id order, the order in which the table is walked
            // below, so the two lists compare directly.
            expected.push_back(id);
        }
    }
    manager.PurgeStale(now);

    std::vector<std::u16string> remaining;
    for (const auto& [id, layer] : manager.layers) {
        remaining.push_back(id);
    }
    EXPECT_EQ(remaining, expected);
}

}  // namespace
}  // namespace lumenpyx
