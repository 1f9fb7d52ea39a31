/*
 * Draws strategies for simulated machines from layer tables built in memory and checks the counts,
 * the chi-square figures, the verdicts and the printed report. Percentages go through Layer and
 * Configuration into Simulate together with Options; the result is then read field by field or
 * turned into text by SimulationText. A machine's draw follows from its start second, so the size
 * of the window against the number of machines decides how many separate draws there are. Dropped
 * layers are found apart from the simulation, from the configuration file, and are put into the
 * result by the caller before it is judged or printed.
 */
#include "simulation.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "support/memory_platform.h"

namespace lumenpyx::authoring {
namespace {

// Strategies are numbered from 1 in the order of the percentages, so {70, 30} gives id 1 with 70
// and id 2 with 30, and "strategy 2" in an expected text is the second number. Sums and signs are
// not checked here, which lets cases pass 150 in total or a negative share.
LayerEntry Layer(const std::u16string& id, std::initializer_list<std::int32_t> percentages) {
    LayerEntry layer;
    layer.id = id;
    layer.ver = 1;
    // With 1 a version bump has a figure to report; the test of a layer drawn at every start sets
    // this to 0 afterwards.
    layer.consistent = 1;
    std::int32_t strategyId = 1;
    for (const std::int32_t percentage : percentages) {
        layer.strategies.push_back(StrategyEntry{strategyId++, 0, u"s", percentage});
    }
    return layer;
}

// The table is keyed by layer id, so a second layer with the same id would replace the first.
// Tests read the results by index: "A" comes before "L".
LayerTable Configuration(std::initializer_list<LayerEntry> layers) {
    LayerTable table;
    for (const LayerEntry& layer : layers) {
        table[layer.id] = layer;
    }
    return table;
}

SimulationOptions Options(std::int64_t machines, std::int64_t window) {
    SimulationOptions options;
    options.machines = machines;
    // Fixed, because the report prints this second as the seed and the expected text quotes it.
    options.firstSecond = 1700000000;
    options.window = window;
    return options;
}

// 10000 machines over a day of start seconds land within two percentage points of 70/30.
TEST(SimulationTest, SeventyThirtyLandsNearItsPercentages) {
    const Simulation simulation =
        Simulate(Configuration({Layer(u"L", {70, 30})}), Options(10000, 86400));
    ASSERT_EQ(simulation.layers.size(), 1u);
    const LayerSimulation& layer = simulation.layers[0];
    // Every machine is either answered or counted in nothing, so with 70 + 30 = 100 the two
    // answers must make up all 10000.
    EXPECT_EQ(layer.answered[0] + layer.answered[1], 10000);
    EXPECT_EQ(layer.nothing, 0);
    EXPECT_NEAR(layer.answered[0], 7000, 200);
    EXPECT_NEAR(layer.answered[1], 3000, 200);
    EXPECT_EQ(layer.expected.answered, (std::vector<std::int32_t>{70, 30}));
    // Two strategies are two cells, and their fixed total takes one degree away.
    EXPECT_EQ(layer.test.degreesOfFreedom, 1);
    // 0.001 is the bound below which VerdictText calls a split skewed.
    EXPECT_GT(layer.test.pValue, 0.001);
}

TEST(SimulationTest, MachinesStartingInTheSameSecondDrawAlike) {
    // A window of 1 gives all 1000 machines the same start second and so the same draw.
    const Simulation simulation =
        Simulate(Configuration({Layer(u"L", {50, 50})}), Options(1000, 1));
    const LayerSimulation& layer = simulation.layers[0];
    // Which strategy wins is left open; what matters is that one of them gets all the machines.
    EXPECT_TRUE(layer.answered[0] == 1000 || layer.answered[1] == 1000);
    // One second is one draw: the test counts it once and cannot judge the split from it.
    EXPECT_EQ(simulation.startSeconds, 1);
    EXPECT_TRUE(Clumped(simulation));
    EXPECT_EQ(layer.rows[0].seconds + layer.rows[1].seconds, 1);
    EXPECT_TRUE(layer.tooFewSeconds);
    EXPECT_EQ(LayerVerdictText(layer), "too few start seconds to judge");
}

TEST(SimulationTest, NothingDrawnIsCounted) {
    const Simulation simulation =
        Simulate(Configuration({Layer(u"M", {30, 30})}), Options(10000, 86400));
    const LayerSimulation& layer = simulation.layers[0];
    // The slices cover 0 to 59, so the 40 numbers from 60 to 99 give nothing.
    EXPECT_EQ(layer.expected.nothingHit, 40);
    EXPECT_NEAR(layer.nothing, 4000, 200);
    // Drawing nothing is a cell of its own here: three cells less one.
    EXPECT_EQ(layer.test.degreesOfFreedom, 2);
}

TEST(SimulationTest, BumpCountsTheMachinesThatChange) {
    SimulationOptions options = Options(10000, 86400);
    options.bumpLayer = u"L";
    const Simulation bumped =
        Simulate(Configuration({Layer(u"A", {100}), Layer(u"L", {70, 30})}), options);
    ASSERT_EQ(bumped.layers.size(), 2u);
    // Only the layer named in bumpLayer is drawn a second time; the others carry no figure at all,
    // which is different from a figure of 0.
    EXPECT_FALSE(bumped.layers[0].changed.has_value());
    ASSERT_TRUE(bumped.layers[1].changed.has_value());
    // Independent draws would change 42%; the seeds of one machine's two starts are related.
    EXPECT_GT(*bumped.layers[1].changed, 2000);
    EXPECT_LT(*bumped.layers[1].changed, 6000);

    options.bumpLayer = u"A";
    // A lone strategy with 100% wins both draws, so the figure is present and is 0.
    const Simulation single = Simulate(Configuration({Layer(u"A", {100})}), options);
    EXPECT_EQ(single.layers[0].changed, 0);
}

TEST(SimulationTest, TextShowsCountsSharesBarsAndTheTest) {
    // As many seconds as machines, so no warning about shared seconds stands in the report. The
    // shares of 100 and 0 make each count certain, and the text can be compared to the character.
    SimulationOptions options = Options(100, 100);
    options.bumpLayer = u"L";
    const std::string text =
        SimulationText(Simulate(Configuration({Layer(u"L", {100, 0}), Layer(u"M", {0})}), options));
    EXPECT_NE(text.find("Simulated 100 machines, seed 1700000000 (the first start second), over "
                        "100 seconds."),
              std::string::npos)
        << text;
    // A full share is a bar of 40 signs, and a row without machines ends after its percentage with
    // no trailing blanks. The strategy with 0% adds no cell to the test, which leaves one cell, 0
    // degrees of freedom and p = 1.
    EXPECT_NE(text.find("Layer \"L\" (ver 1, consistent 1)\n"
                        "  strategy  name  configured  effective  count  observed\n"
                        "  1         s     100%        100.0%     100    100.0%    " +
                        std::string(40, '#') +
                        "\n  2         s     0%          0.0%       0      0.0%\n"
                        "  consistent with the configuration (chi-square 0.00, 0 degree(s) of "
                        "freedom, p = 1.0000)\n"),
              std::string::npos)
        << text;
    // Independent draws would differ in 1 - (1 * 1 + 0 * 0) = 0 of the cases.
    EXPECT_NE(text.find("version bump: 0.0% of machines change strategy (independent draws would "
                        "change 0.0%)"),
              std::string::npos)
        << text;
    // Layer "M" promises 0%, so all 100 machines fall into the row for nothing drawn, where the
    // host gets 0.
    EXPECT_NE(text.find("  none      (host gets 0)              100.0%     100    100.0%    " +
                        std::string(40, '#')),
              std::string::npos)
        << text;
}

TEST(SimulationTest, VerdictAndBumpOfALayerDrawnAtEveryStart) {
    // The verdict follows the p-value it is handed and does not work it out again: a statistic of
    // 3.0 with one degree would give about 0.083, not 0.2.
    EXPECT_EQ(VerdictText({3.0, 1, 0.2}), "consistent with the configuration");
    EXPECT_EQ(VerdictText({30.0, 1, 0.0009}), "skewed: p < 0.001");
    SimulationOptions options = Options(100, 100);
    options.bumpLayer = u"L";
    LayerTable configuration = Configuration({Layer(u"L", {50, 50})});
    // The table holds one layer, so begin() is "L". Only the value is changed; the key stays as it
    // is.
    configuration.begin()->second.consistent = 0;
    const Simulation simulation = Simulate(configuration, options);
    // No figure is given although bumpLayer names this layer, and the report gives the reason in
    // its place.
    EXPECT_EQ(ChangedPercent(simulation, simulation.layers[0]), std::nullopt);
    EXPECT_NE(SimulationText(simulation)
                  .find("version bump: no figure: with consistent 0 the "
                        "layer is drawn again at every start anyway"),
              std::string::npos);
}

// What the percentages promise, each strategy its own, against what the draw gives.
TEST(SimulationTest, TheVerdictNamesWhereThePromiseAndTheDrawPart) {
    // A Case refers to the numbers of its list without owning them. They live as long as the array
    // below; a copy of a Case that outlives the array would point at nothing.
    struct Case {
        std::initializer_list<std::int32_t> percentages;
        std::vector<std::string> partings;
    };
    // A number from 0 to 99 goes to the first strategy whose running total exceeds it. {70, 70,
    // 10} has totals 70, 140, 150: strategy 2 gets 70 to 99, which is 30, and strategy 3 gets
    // none. {50, -30, 50} has totals 50, 20, 70: strategy 3 gets 50 to 69, which is 20. {-20, 100}
    // has totals -20 and 80: strategy 2 gets 0 to 79, which is 80.
    const Case cases[] = {
        {{70, 30}, {}},
        {{30, 30}, {}},  // the rest is promised to nobody
        {{70, 70, 10},
         {"strategy 2 \"s\": configured 70%, drawn 30%",
          "strategy 3 \"s\": configured 10%, drawn 0%",
          "the percentages add up to 150: the draw takes a number from 0 to 99, so no slice "
          "beyond 100 is ever drawn"}},
        {{50, -30, 50},
         {"strategy 2 \"s\": configured -30%, drawn 0%",
          "strategy 3 \"s\": configured 50%, drawn 20%",
          "strategy 2 \"s\" has percentage -30: it is never drawn, and every later slice moves "
          "down by 30"}},
        {{-20, 100},
         {"strategy 1 \"s\": configured -20%, drawn 0%",
          "strategy 2 \"s\": configured 100%, drawn 80%",
          "strategy 1 \"s\" has percentage -20: it is never drawn, and every later slice moves "
          "down by 20"}},
    };
    for (const Case& testCase : cases) {
        const Simulation simulation =
            Simulate(Configuration({Layer(u"L", testCase.percentages)}), Options(1000, 86400));
        const LayerSimulation& layer = simulation.layers[0];
        EXPECT_EQ(layer.partings, testCase.partings) << testCase.partings.size();
        // A parting decides the verdict whatever the chi-square says, since the counts can fit the
        // draw while the draw does not fit the promise.
        EXPECT_EQ(LayerVerdictText(layer), testCase.partings.empty()
                                               ? "consistent with the configuration"
                                               : "differs from the configuration");
        EXPECT_EQ(SimulationHasFindings(simulation), !testCase.partings.empty());
    }
}
TEST(SimulationTest, ADuplicateStrategyIdIsShownOnceAndNamed) {
    LayerEntry layer = Layer(u"D", {50, 20, 30});
    // The ids are now 1, 1 and 3. The two entries keep their own names and percentages, so the
    // merged row has to add 50 and 20 and list both names.
    layer.strategies[1].id = 1;
    layer.strategies[0].name = u"a";
    layer.strategies[1].name = u"b";
    const Simulation simulation = Simulate(Configuration({layer}), Options(100, 100));
    const LayerSimulation& simulated = simulation.layers[0];
    ASSERT_EQ(simulated.rows.size(), 2u);
    EXPECT_EQ(simulated.rows[0].id, 1);
    EXPECT_EQ(simulated.rows[0].configuredPercent, 70);
    EXPECT_EQ(simulated.rows[0].effectivePercent, 70);
    // The merged row and strategy 3 cover 70 + 30 = 100, so no machine is left without an answer.
    EXPECT_EQ(simulated.rows[0].machines + simulated.rows[1].machines, 100);
    // The merged row promises 70% and gets 70%, yet the shared id is still a finding, because the
    // host sees only the id.
    EXPECT_EQ(simulated.partings, (std::vector<std::string>{
                                      "strategy id 1 is given 2 times (50% \"a\", 20% \"b\"): the "
                                      "host cannot tell them apart, so they are shown as one"}));
    const std::string text = SimulationText(simulation);
    EXPECT_NE(text.find("  strategy  name  configured  effective  count  observed\n"
                        "  1         a, b  70%         70.0%      "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n  differs from the configuration:\n    strategy id 1 is given 2 times "),
              std::string::npos)
        << text;
    // With a parting the chi-square is still printed, but as a statement about the draw and not
    // about the configuration.
    EXPECT_NE(text.find("\n  observed split: as the draw gives it (chi-square "), std::string::npos)
        << text;
}

// 100000 machines in a minute are 60 draws: the split is judged on 60 seconds, not on 100000
// machines that would make any split look exact.
TEST(SimulationTest, AWindowShorterThanTheMachineCountCountsSeconds) {
    const Simulation simulation =
        Simulate(Configuration({Layer(u"L", {50, 50})}), Options(100000, 60));
    EXPECT_EQ(simulation.startSeconds, 60);
    EXPECT_TRUE(Clumped(simulation));
    const LayerSimulation& layer = simulation.layers[0];
    EXPECT_EQ(layer.rows[0].machines + layer.rows[1].machines, 100000);
    EXPECT_EQ(layer.rows[0].seconds + layer.rows[1].seconds, 60);
    // Half of the 60 seconds. Counting machines with the same shares would multiply the statistic
    // by 100000 / 60, about 1667.
    const double expected = 30;
    const double statistic = std::pow(layer.rows[0].seconds - expected, 2) / expected +
                             std::pow(layer.rows[1].seconds - expected, 2) / expected;
    EXPECT_NEAR(layer.test.statistic, statistic, 1e-9);
    // 60 seconds suffice for a judgement, while the single second of the earlier test does not.
    EXPECT_FALSE(layer.tooFewSeconds);
    // The warning stands before the first layer, because it concerns how all the counts below it
    // are to be read.
    EXPECT_NE(SimulationText(simulation)
                  .find("\nwarning: 100000 machines start within 60 seconds: machines that start "
                        "in the same second draw alike, so these are 60 draws, each shared by "
                        "several machines; the chi-square counts the seconds. Give --window at "
                        "least --machines for a draw per machine.\n\nLayer \"L\""),
              std::string::npos);
    EXPECT_NE(SimulationText(simulation).find(" over 60 start seconds, 1 degree(s) of freedom"),
              std::string::npos);

    // As many seconds as machines: every machine draws for itself.
    const Simulation spread = Simulate(Configuration({Layer(u"L", {50, 50})}), Options(60, 60));
    // Equal numbers are the boundary: the result counts as clumped only when there are fewer
    // seconds than machines.
    EXPECT_EQ(spread.startSeconds, 60);
    EXPECT_FALSE(Clumped(spread));
    EXPECT_EQ(SimulationText(spread).find("warning"), std::string::npos);
}

TEST(SimulationTest, ALayerTheComponentDropsIsNamed) {
    testing::MemoryPlatform memory;
    // DroppedLayers reads the file through the installed platform, so the double must be in place
    // before it is called.
    const platform::ScopedPlatform scope(memory);
    const std::u16string path = u"C:\\c\\pyxconfig.json";
    // "gone" has no strategies, and "kept" stands twice. The repeated id is in the table and is
    // therefore not reported as dropped.
    memory.AddFile(path, R"([{"id": "kept", "ver": 1, "consistent": 1, "strategies": [{"id": 1, )"
                         R"("percentage": 100}]}, {"id": "gone", "ver": 1, "consistent": 1, )"
                         R"("strategies": []}, {"id": "kept", "ver": 1, "consistent": 1, )"
                         R"("strategies": [{"id": 2, "percentage": 100}]}])");
    Simulation simulation = Simulate(Configuration({Layer(u"kept", {100})}), Options(100, 100));
    // Simulate gets only the table and cannot know what the file held, so there is nothing to find
    // until dropped is filled below.
    EXPECT_FALSE(SimulationHasFindings(simulation));
    simulation.dropped = DroppedLayers(path, Configuration({Layer(u"kept", {100})}));
    ASSERT_EQ(simulation.dropped.size(), 1u);
    EXPECT_EQ(simulation.dropped[0].id, u"gone");
    EXPECT_TRUE(SimulationHasFindings(simulation));
    EXPECT_NE(SimulationText(simulation)
                  .find("\nNot simulated: the component drops these layers, no machine gets "
                        "them:\n  layer \"gone\" is dropped, also from every machine's record: "
                        "\"strategies\" is empty\n"),
              std::string::npos)
        << SimulationText(simulation);
}
}  // namespace
}  // namespace lumenpyx::authoring
