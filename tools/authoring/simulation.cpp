/*
 * Plays the start of many machines against one configuration: each gets an emptied manager, a
 * clock set to its start second and a run of the component's merge, and the answers are counted
 * per strategy. Simulate lays out one result per layer beforehand and tests the counts once all
 * machines have run. The draw follows the clock, so machines that start in the same second are one
 * draw; machines and seconds are therefore counted apart. The text functions read the finished
 * result, to which the output of DroppedLayers has to be added.
 */
#include "simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <boost/thread/mutex.hpp>

#include "dry_run.h"
#include "engine/experiment_manager.h"
#include "lint.h"
#include "text_columns.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

constexpr int barWidth = 40;
// Below this many expected occurrences of an outcome the chi-square says nothing.
constexpr double fewestExpected = 5;

// The host's answer for each layer: a strategy index, or -1.
std::vector<std::int32_t> Answers(const LayerTable& layers) {
    // Callers use the place in this list as an index into simulation.layers, so the table must
    // hold the same layers, in the same order, as the configuration the results were built from.
    std::vector<std::int32_t> answers;
    for (const auto& [id, layer] : layers) {
        answers.push_back(AnsweredIndex(layer.strategies));
    }
    return answers;
}

// The clock has to be set before the merge, since the draw follows the second it shows. Layers
// already in the manager count as recorded, so the caller decides by clearing them whether this is
// a first start.
void Merge(ExperimentManager& manager, const LayerTable& configuration, DryRun& dryRun,
           std::int64_t second) {
    dryRun.SetUtcSeconds(second);
    const boost::mutex::scoped_lock scope(manager.lock);
    manager.MergeConfiguration(configuration);
}

// Rounded to the nearest mark, so a share below 0.0125 shows none. The share must not be negative,
// because it becomes an unsigned length.
std::string Bar(double share) {
    return std::string(static_cast<std::size_t>(std::lround(share * barWidth)), '#');
}

// Chance that two independent draws agree: the sum of the squared shares, the empty outcome
// included. Shares of 50, 30 and 20 give 0.25 + 0.09 + 0.04 = 0.38, so 62% would change.
double SameAnswerChance(const ExpectedSplit& split) {
    double chance = std::pow(split.nothingHit / 100.0, 2);
    for (const std::int32_t answered : split.answered) {
        chance += std::pow(answered / 100.0, 2);
    }
    return chance;
}

// One row per id, in order of first appearance. Ids 1, 2, 1 at 20, 50 and 30 give a row for 1 with
// places 0 and 2 and a configured 50, and a row for 2 with place 1.
std::vector<StrategyRow> RowsOf(const LayerEntry& layer, const ExpectedSplit& expected) {
    std::vector<StrategyRow> rows;
    for (std::size_t index = 0; index < layer.strategies.size(); ++index) {
        const StrategyEntry& strategy = layer.strategies[index];
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const StrategyRow& known) { return known.id == strategy.id; });
        if (row == rows.end()) {
            // insert may move the vector's storage, which ends the validity of the old iterator;
            // the returned one points to the new row.
            row = rows.insert(rows.end(), StrategyRow{});
            row->id = strategy.id;
        }
        row->indices.push_back(index);
        row->configuredPercent += strategy.percentage;
        row->effectivePercent += expected.answered[index];
    }
    return rows;
}

std::string StrategyName(const StrategyEntry& strategy) {
    return "strategy " + std::to_string(strategy.id) +
           (strategy.name.empty() ? "" : " " + Quoted(strategy.name));
}

// What the percentages promise against what the draw gives, with the reasons they part.
std::vector<std::string> PartingsOf(const LayerEntry& layer, const ExpectedSplit& expected,
                                    const std::vector<StrategyRow>& rows) {
    std::vector<std::string> partings;
    std::int64_t total = 0;
    for (const StrategyEntry& strategy : layer.strategies) {
        total += strategy.percentage;
    }
    for (const StrategyRow& row : rows) {
        if (row.configuredPercent != row.effectivePercent) {
            partings.push_back(StrategyName(layer.strategies[row.indices.front()]) +
                               ": configured " + std::to_string(row.configuredPercent) +
                               "%, drawn " + std::to_string(row.effectivePercent) + "%");
        }
    }
    const std::int64_t promisedNothing = std::max<std::int64_t>(0, 100 - total);
    if (promisedNothing != expected.nothingHit) {
        partings.push_back("none (host gets 0): configured " + std::to_string(promisedNothing) +
                           "%, drawn " + std::to_string(expected.nothingHit) + "%");
    }
    // With 60 and 70 the second slice would run from 60 to 129 and is cut at 99, so 40 of its 70
    // are drawn; the row comparison above shows the gap, this gives the cause.
    if (total > 100) {
        partings.push_back("the percentages add up to " + std::to_string(total) +
                           ": the draw takes a number from 0 to 99, so no slice beyond 100 is "
                           "ever drawn");
    }
    for (const StrategyEntry& strategy : layer.strategies) {
        if (strategy.percentage < 0) {
            // The cast comes before the minus, since the lowest 32-bit value has no positive
            // counterpart in 32 bits.
            partings.push_back(StrategyName(strategy) + " has percentage " +
                               std::to_string(strategy.percentage) +
                               ": it is never drawn, and every later slice moves down by " +
                               std::to_string(-static_cast<std::int64_t>(strategy.percentage)));
        }
    }
    for (const StrategyRow& row : rows) {
        if (row.indices.size() < 2) {
            continue;
        }
        std::string given;
        for (const std::size_t index : row.indices) {
            const StrategyEntry& strategy = layer.strategies[index];
            given += (given.empty() ? "" : ", ") + std::to_string(strategy.percentage) + "%" +
                     (strategy.name.empty() ? "" : " " + Quoted(strategy.name));
        }
        partings.push_back("strategy id " + std::to_string(row.id) + " is given " +
                           std::to_string(row.indices.size()) + " times (" + given +
                           "): the host cannot tell them apart, so they are shown as one");
    }
    return partings;
}

// The seconds are tested and not the machines: a hundred machines in one second repeat one draw
// and would make the sample look larger than it is. observed and shares must stay in step, the
// empty outcome last in both.
void TestOverSeconds(LayerSimulation& layer, std::int64_t startSeconds) {
    std::vector<std::int64_t> observed;
    std::vector<double> shares;
    for (const StrategyRow& row : layer.rows) {
        observed.push_back(row.seconds);
        shares.push_back(row.effectivePercent);
    }
    observed.push_back(layer.nothingSeconds);
    shares.push_back(layer.expected.nothingHit);
    layer.test = ChiSquareTest(observed, shares);
    // Every outcome that can occur needs 5 expected seconds: a share of 1% over 400 seconds
    // expects 4, too few, while 500 are enough. A share of 0 is passed over, as no number of
    // seconds would be enough for it.
    for (const double share : shares) {
        if (share > 0 && startSeconds * share / 100 < fewestExpected) {
            layer.tooFewSeconds = true;
        }
    }
}

std::string TestText(const Simulation& simulation, const LayerSimulation& layer) {
    const std::string seconds =
        Clumped(simulation) ? " over " + std::to_string(simulation.startSeconds) + " start seconds"
                            : "";
    char text[200];
    std::snprintf(text, sizeof text, "chi-square %.2f%s, %d degree(s) of freedom, p = %.4f",
                  layer.test.statistic, seconds.c_str(), layer.test.degreesOfFreedom,
                  layer.test.pValue);
    return text;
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
        result.rows = RowsOf(layer, result.expected);
        result.partings = PartingsOf(layer, result.expected, result.rows);
        simulation.layers.push_back(std::move(result));
    }
    // The copy differs in the ver of one layer, which is what makes a second merge draw that layer
    // again. A changed count of 0 marks the layer as bumped; the others stay without a value. An
    // id the configuration lacks leads to no bump.
    LayerTable bumped = configuration;
    const auto bumpedLayer =
        options.bumpLayer.has_value() ? bumped.find(*options.bumpLayer) : bumped.end();
    if (bumpedLayer != bumped.end()) {
        ++bumpedLayer->second.ver;
        simulation.layers[std::distance(bumped.begin(), bumpedLayer)].changed = 0;
    }
    ExperimentManager manager;
    for (std::int64_t machine = 0; machine < options.machines; ++machine) {
        // Spreads the starts evenly, multiplying before the division rounds down: 4 machines over
        // 10 seconds start at 0, 2, 5 and 7 after the first second; 5 machines over 2 seconds at
        // 0, 0, 0, 1 and 1, which makes 2 start seconds.
        const std::int64_t start =
            options.firstSecond + machine * options.window / options.machines;
        // The starts never go back, so a second differs from all before it when it differs
        // from the last one.
        const bool newSecond =
            machine == 0 ||
            start != options.firstSecond + (machine - 1) * options.window / options.machines;
        simulation.startSeconds += newSecond ? 1 : 0;
        // Each machine begins without a record, or the merge could keep what the machine before it
        // drew.
        manager.layers.clear();
        Merge(manager, configuration, dryRun, start);
        const std::vector<std::int32_t> answers = Answers(manager.layers);
        for (std::size_t index = 0; index < answers.size(); ++index) {
            LayerSimulation& layer = simulation.layers[index];
            // Looked up by id, since entries with the same id share a row. For a negative answer
            // nothing matches and row is the end, which is why the branch for that case leaves it
            // alone.
            const auto row = std::find_if(
                layer.rows.begin(), layer.rows.end(), [&](const StrategyRow& candidate) {
                    return answers[index] >= 0 &&
                           candidate.id == layer.configured.strategies[answers[index]].id;
                });
            if (answers[index] < 0) {
                ++layer.nothing;
                layer.nothingSeconds += newSecond ? 1 : 0;
            } else {
                ++layer.answered[answers[index]];
                ++row->machines;
                row->seconds += newSecond ? 1 : 0;
            }
        }
        if (bumpedLayer == bumped.end()) {
            continue;
        }
        // The layers are not cleared, so this is the same machine refreshing later. One window on
        // lies after all first starts, so the draw falls in a second no first draw used.
        Merge(manager, bumped, dryRun, start + options.window);
        const std::vector<std::int32_t> after = Answers(manager.layers);
        for (std::size_t index = 0; index < after.size(); ++index) {
            if (simulation.layers[index].changed.has_value() && after[index] != answers[index]) {
                ++*simulation.layers[index].changed;
            }
        }
    }
    for (LayerSimulation& layer : simulation.layers) {
        TestOverSeconds(layer, simulation.startSeconds);
    }
    return simulation;
}

// Empty names leave no stray comma: A, an empty name and B give "A, B".
std::string StrategyRowNames(const LayerEntry& layer, const StrategyRow& row) {
    std::string names;
    for (const std::size_t index : row.indices) {
        const std::string name = Utf8(layer.strategies[index].name);
        names += (names.empty() || name.empty() ? "" : ", ") + name;
    }
    return names;
}

// Keeps the errors that name a layer absent from read, which should be the layers read from the
// same path. The first such finding of a layer gives its reason; later ones are passed over.
std::vector<DroppedLayer> DroppedLayers(const std::u16string& path, const LayerTable& read) {
    std::vector<DroppedLayer> dropped;
    for (const Finding& finding : LintFile(path)) {
        if (finding.severity != Severity::error || !finding.layer.has_value() ||
            read.find(*finding.layer) != read.end()) {
            continue;
        }
        const bool named =
            std::any_of(dropped.begin(), dropped.end(),
                        [&](const DroppedLayer& layer) { return layer.id == *finding.layer; });
        if (!named) {
            dropped.push_back({*finding.layer, finding.message});
        }
    }
    return dropped;
}

// The 0.001 in the text is written out, so it has to change together with skewedBelow.
std::string VerdictText(const ChiSquareResult& test) {
    return test.pValue < skewedBelow ? "skewed: p < 0.001" : "consistent with the configuration";
}

// Partings come first because the test compares with the shares the draw gives, not the configured
// ones, and so can pass while the configuration is not met.
std::string LayerVerdictText(const LayerSimulation& layer) {
    if (!layer.partings.empty()) {
        return "differs from the configuration";
    }
    if (layer.tooFewSeconds) {
        return "too few start seconds to judge";
    }
    return VerdictText(layer.test);
}

bool SimulationHasFindings(const Simulation& simulation) {
    for (const LayerSimulation& layer : simulation.layers) {
        if (!layer.partings.empty() || (!layer.tooFewSeconds && layer.test.pValue < skewedBelow)) {
            return true;
        }
    }
    return !simulation.dropped.empty();
}

bool Clumped(const Simulation& simulation) {
    return simulation.startSeconds < simulation.options.machines;
}

// No value for a layer that was not bumped, nor for consistent 0: such a layer is redrawn at each
// start, so a change says nothing about the bump.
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
    if (Clumped(simulation)) {
        text += "warning: " + std::to_string(options.machines) + " machines start within " +
                std::to_string(options.window) +
                " seconds: machines that start in the same second draw alike, so these are " +
                std::to_string(simulation.startSeconds) +
                " draws, each shared by several machines; the chi-square counts the seconds. "
                "Give --window at least --machines for a draw per machine.\n";
    }
    for (const LayerSimulation& layer : simulation.layers) {
        const LayerEntry& configured = layer.configured;
        text += "\nLayer " + Quoted(configured.id) + " (ver " + std::to_string(configured.ver) +
                ", consistent " + std::to_string(configured.consistent) + ")\n";
        const double machines = static_cast<double>(options.machines);
        std::vector<std::vector<std::string>> rows = {
            {"strategy", "name", "configured", "effective", "count", "observed", ""}};
        for (const StrategyRow& row : layer.rows) {
            const double share = row.machines / machines;
            rows.push_back({std::to_string(row.id), StrategyRowNames(configured, row),
                            std::to_string(row.configuredPercent) + "%",
                            PercentText(row.effectivePercent), std::to_string(row.machines),
                            PercentText(share * 100), Bar(share)});
        }
        if (layer.nothing > 0 || layer.expected.nothingHit > 0) {
            const double share = layer.nothing / machines;
            rows.push_back({"none", "(host gets 0)", "", PercentText(layer.expected.nothingHit),
                            std::to_string(layer.nothing), PercentText(share * 100), Bar(share)});
        }
        text += AlignedRows(rows);
        std::string judgement =
            layer.tooFewSeconds ? "too few start seconds to judge" : VerdictText(layer.test);
        if (!layer.partings.empty()) {
            text += "  differs from the configuration:\n";
            for (const std::string& parting : layer.partings) {
                text += "    " + parting + "\n";
            }
            // VerdictText would say the split is consistent with the configuration, right under a
            // list of differences; what the test bears out is the draw's own split.
            if (!layer.tooFewSeconds && layer.test.pValue >= skewedBelow) {
                judgement = "as the draw gives it";
            }
            judgement = "observed split: " + judgement;
        }
        text += "  " + judgement + " (" + TestText(simulation, layer) + ")\n";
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
    if (!simulation.dropped.empty()) {
        text += "\nNot simulated: the component drops these layers, no machine gets them:\n";
        for (const DroppedLayer& layer : simulation.dropped) {
            text += "  " + layer.reason + "\n";
        }
    }
    return text;
}

}  // namespace lumenpyx::authoring
