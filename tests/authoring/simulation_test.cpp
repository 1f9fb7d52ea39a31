#include "simulation.h"

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

namespace lumenpyx::authoring {
namespace {

LayerEntry Layer(const std::u16string& id, std::initializer_list<std::int32_t> percentages) {
    LayerEntry layer;
    layer.id = id;
    layer.ver = 1;
    layer.consistent = 1;
    std::int32_t strategyId = 1;
    for (const std::int32_t percentage : percentages) {
        layer.strategies.push_back(StrategyEntry{strategyId++, 0, u"s", percentage});
    }
    return layer;
}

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
    EXPECT_EQ(layer.answered[0] + layer.answered[1], 10000);
    EXPECT_EQ(layer.nothing, 0);
    EXPECT_NEAR(layer.answered[0], 7000, 200);
    EXPECT_NEAR(layer.answered[1], 3000, 200);
    EXPECT_EQ(layer.expected.answered, (std::vector<std::int32_t>{70, 30}));
    EXPECT_EQ(layer.test.degreesOfFreedom, 1);
    EXPECT_GT(layer.test.pValue, 0.001);
}

TEST(SimulationTest, MachinesStartingInTheSameSecondDrawAlike) {
    const Simulation simulation =
        Simulate(Configuration({Layer(u"L", {50, 50})}), Options(1000, 1));
    const LayerSimulation& layer = simulation.layers[0];
    EXPECT_TRUE(layer.answered[0] == 1000 || layer.answered[1] == 1000);
    EXPECT_LT(layer.test.pValue, 1e-6);
}

TEST(SimulationTest, NothingDrawnIsCounted) {
    const Simulation simulation =
        Simulate(Configuration({Layer(u"M", {30, 30})}), Options(10000, 86400));
    const LayerSimulation& layer = simulation.layers[0];
    EXPECT_EQ(layer.expected.nothingHit, 40);
    EXPECT_NEAR(layer.nothing, 4000, 200);
    EXPECT_EQ(layer.test.degreesOfFreedom, 2);
}

TEST(SimulationTest, BumpCountsTheMachinesThatChange) {
    SimulationOptions options = Options(10000, 86400);
    options.bumpLayer = u"L";
    const Simulation bumped =
        Simulate(Configuration({Layer(u"A", {100}), Layer(u"L", {70, 30})}), options);
    ASSERT_EQ(bumped.layers.size(), 2u);
    EXPECT_FALSE(bumped.layers[0].changed.has_value());
    ASSERT_TRUE(bumped.layers[1].changed.has_value());
    // Independent draws would change 42%; the seeds of one machine's two starts are related.
    EXPECT_GT(*bumped.layers[1].changed, 2000);
    EXPECT_LT(*bumped.layers[1].changed, 6000);

    options.bumpLayer = u"A";
    const Simulation single = Simulate(Configuration({Layer(u"A", {100})}), options);
    EXPECT_EQ(single.layers[0].changed, 0);
}

TEST(SimulationTest, TextShowsCountsSharesBarsAndTheTest) {
    SimulationOptions options = Options(100, 100);
    options.bumpLayer = u"L";
    const std::string text =
        SimulationText(Simulate(Configuration({Layer(u"L", {100, 0}), Layer(u"M", {0})}), options));
    EXPECT_NE(text.find("Simulated 100 machines, seed 1700000000 (the first start second), over "
                        "100 seconds."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Layer \"L\" (ver 1, consistent 1)\n"
                        "  strategy  name  configured  effective  count  observed\n"
                        "  1         s     100%        100.0%     100    100.0%    " +
                        std::string(40, '#') +
                        "\n  2         s     0%          0.0%       0      0.0%\n"
                        "  consistent with the configuration (chi-square 0.00, 0 degree(s) of "
                        "freedom, p = 1.0000)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("version bump: 0.0% of machines change strategy (independent draws would "
                        "change 0.0%)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  none      (host gets 0)              100.0%     100    100.0%    " +
                        std::string(40, '#')),
              std::string::npos)
        << text;
}

TEST(SimulationTest, VerdictAndBumpOfALayerDrawnAtEveryStart) {
    EXPECT_EQ(VerdictText({3.0, 1, 0.2}), "consistent with the configuration");
    EXPECT_EQ(VerdictText({30.0, 1, 0.0009}), "skewed: p < 0.001");
    SimulationOptions options = Options(100, 100);
    options.bumpLayer = u"L";
    LayerTable configuration = Configuration({Layer(u"L", {50, 50})});
    configuration.begin()->second.consistent = 0;
    const Simulation simulation = Simulate(configuration, options);
    EXPECT_EQ(ChangedPercent(simulation, simulation.layers[0]), std::nullopt);
    EXPECT_NE(SimulationText(simulation)
                  .find("version bump: no figure: with consistent 0 the "
                        "layer is drawn again at every start anyway"),
              std::string::npos);
}

}  // namespace
}  // namespace lumenpyx::authoring
