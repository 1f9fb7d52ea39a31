#include "simulation.h"

#include <cmath>
#include <cstdio>

#include <boost/thread/mutex.hpp>

#include "dry_run.h"
#include "engine/experiment_manager.h"
#include "text_columns.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

constexpr int barWidth = 40;

// The host's answer for each layer: a strategy index, or -1.
std::vector<std::int32_t> Answers(const LayerTable& layers) {
    std::vector<std::int32_t> answers;
    for (const auto& [id, layer] : layers) {
        answers.push_back(AnsweredIndex(layer.strategies));
    }
    return answers;
}

void Merge(ExperimentManager& manager, const LayerTable& configuration, DryRun& dryRun,
           std::int64_t second) {
    dryRun.SetUtcSeconds(second);
    const boost::mutex::scoped_lock scope(manager.lock);
    manager.MergeConfiguration(configuration);
}

std::string Bar(double share) {
    return std::string(static_cast<std::size_t>(std::lround(share * barWidth)), '#');
}

double SameAnswerChance(const ExpectedSplit& split) {
    double chance = std::pow(split.nothingHit / 100.0, 2);
    for (const std::int32_t answered : split.answered) {
        chance += std::pow(answered / 100.0, 2);
    }
    return chance;
}

}  // namespace

Simulation Simulate(const LayerTable& configuration, const SimulationOptions& options) {
    DryRun dryRun;
    Simulation simulation;
    simulation.options = options;
    for (const auto& [id, layer] : configuration) {
        LayerSimulation result;
        result.configured = layer;
        result.expected = SplitOf(layer.strategies);
        result.answered.assign(layer.strategies.size(), 0);
        simulation.layers.push_back(std::move(result));
    }
    LayerTable bumped = configuration;
    const auto bumpedLayer =
        options.bumpLayer.has_value() ? bumped.find(*options.bumpLayer) : bumped.end();
    if (bumpedLayer != bumped.end()) {
        ++bumpedLayer->second.ver;
        simulation.layers[std::distance(bumped.begin(), bumpedLayer)].changed = 0;
    }
    ExperimentManager manager;
    for (std::int64_t machine = 0; machine < options.machines; ++machine) {
        const std::int64_t start =
            options.firstSecond + machine * options.window / options.machines;
        manager.layers.clear();
        Merge(manager, configuration, dryRun, start);
        const std::vector<std::int32_t> answers = Answers(manager.layers);
        for (std::size_t index = 0; index < answers.size(); ++index) {
            LayerSimulation& layer = simulation.layers[index];
            if (answers[index] < 0) {
                ++layer.nothing;
            } else {
                ++layer.answered[answers[index]];
            }
        }
        if (bumpedLayer == bumped.end()) {
            continue;
        }
        Merge(manager, bumped, dryRun, start + options.window);
        const std::vector<std::int32_t> after = Answers(manager.layers);
        for (std::size_t index = 0; index < after.size(); ++index) {
            if (simulation.layers[index].changed.has_value() && after[index] != answers[index]) {
                ++*simulation.layers[index].changed;
            }
        }
    }
    for (LayerSimulation& layer : simulation.layers) {
        std::vector<std::int64_t> observed = layer.answered;
        std::vector<double> shares(layer.expected.answered.begin(), layer.expected.answered.end());
        observed.push_back(layer.nothing);
        shares.push_back(layer.expected.nothingHit);
        layer.test = ChiSquareTest(observed, shares);
    }
    return simulation;
}

std::string VerdictText(const ChiSquareResult& test) {
    return test.pValue < skewedBelow ? "skewed: p < 0.001" : "consistent with the configuration";
}

std::optional<double> ChangedPercent(const Simulation& simulation, const LayerSimulation& layer) {
    if (!layer.changed.has_value() || layer.configured.consistent == 0) {
        return std::nullopt;
    }
    return *layer.changed * 100.0 / static_cast<double>(simulation.options.machines);
}

std::string SimulationText(const Simulation& simulation) {
    const SimulationOptions& options = simulation.options;
    std::string text = "Simulated " + std::to_string(options.machines) + " machines, seed " +
                       std::to_string(options.firstSecond) + " (the first start second), over " +
                       std::to_string(options.window) + " seconds.\n";
    for (const LayerSimulation& layer : simulation.layers) {
        const LayerEntry& configured = layer.configured;
        text += "\nLayer " + Quoted(configured.id) + " (ver " + std::to_string(configured.ver) +
                ", consistent " + std::to_string(configured.consistent) + ")\n";
        const double machines = static_cast<double>(options.machines);
        std::vector<std::vector<std::string>> rows = {
            {"strategy", "name", "configured", "effective", "count", "observed", ""}};
        for (std::size_t index = 0; index < configured.strategies.size(); ++index) {
            const StrategyEntry& strategy = configured.strategies[index];
            const double share = layer.answered[index] / machines;
            rows.push_back({std::to_string(strategy.id), Utf8(strategy.name),
                            std::to_string(strategy.percentage) + "%",
                            PercentText(layer.expected.answered[index]),
                            std::to_string(layer.answered[index]), PercentText(share * 100),
                            Bar(share)});
        }
        if (layer.nothing > 0 || layer.expected.nothingHit > 0) {
            const double share = layer.nothing / machines;
            rows.push_back({"none", "(host gets 0)", "", PercentText(layer.expected.nothingHit),
                            std::to_string(layer.nothing), PercentText(share * 100), Bar(share)});
        }
        text += AlignedRows(rows);
        char test[160];
        std::snprintf(test, sizeof test,
                      "  %s (chi-square %.2f, %d degree(s) of freedom, p = %.4f)\n",
                      VerdictText(layer.test).c_str(), layer.test.statistic,
                      layer.test.degreesOfFreedom, layer.test.pValue);
        text += test;
        if (!layer.changed.has_value()) {
            continue;
        }
        if (const std::optional<double> changed = ChangedPercent(simulation, layer)) {
            text += "  version bump: " + PercentText(*changed) +
                    " of machines change strategy (independent draws would change " +
                    PercentText((1 - SameAnswerChance(layer.expected)) * 100) + ")\n";
        } else {
            text +=
                "  version bump: no figure: with consistent 0 the layer is drawn again at "
                "every start anyway\n";
        }
    }
    return text;
}

}  // namespace lumenpyx::authoring
