// pyx simulate: the component's merge and draw run for many simulated machines, each seeded
// as the component seeds itself, from the second its host starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chi_square.h"
#include "draw_outcomes.h"
#include "engine/layer_entry.h"

namespace lumenpyx::authoring {

// 2023-11-14 22:13:20 UTC.
inline constexpr std::int64_t defaultFirstSecond = 1700000000;

// Below this p-value a split counts as skewed: the draw does not give what was configured.
inline constexpr double skewedBelow = 0.001;

struct SimulationOptions {
    std::int64_t machines = 10000;
    // Machine i starts at firstSecond + i * window / machines: machines that start in the same
    // second draw alike.
    // The default is a fixed second, so that a run without --seed is reproducible.
    std::int64_t firstSecond = defaultFirstSecond;
    std::int64_t window = 86400;
    // The layer whose ver is raised for a second start of every machine, one window later.
    std::optional<std::u16string> bumpLayer;
};

// The strategies of a layer that share one id: the host is answered the id, so they count as
// one.
struct StrategyRow {
    std::int32_t id = 0;
    std::vector<std::size_t> indices;    // into the layer's strategies, in their order
    std::int64_t configuredPercent = 0;  // the sum of their percentages
    std::int32_t effectivePercent = 0;   // the draw numbers for which the host gets the id
    std::int64_t machines = 0;
    std::int64_t seconds = 0;  // start seconds whose machines are answered the id
};

struct LayerSimulation {
    LayerEntry configured;
    ExpectedSplit expected;
    // Machines the host answers each strategy (by index), and machines answered 0.
    std::vector<std::int64_t> answered;
    std::int64_t nothing = 0;
    std::vector<StrategyRow> rows;  // one per strategy id, in the order of first appearance
    std::int64_t nothingSeconds = 0;
    // Where what the configuration promises (its percentages, each strategy its own) and what
    // the draw gives part, and why; empty when they agree.
    std::vector<std::string> partings;
    // Machines that start in the same second draw alike, so the test counts start seconds. Too
    // few of them (an outcome expected fewer than five times) allow no judgement.
    ChiSquareResult test;
    bool tooFewSeconds = false;
    // For the bumped layer: machines whose answer changed with the bump.
    std::optional<std::int64_t> changed;
};

// A layer of the file that the component does not take, with lint's reason.
struct DroppedLayer {
    std::u16string id;
    std::string reason;
};

struct Simulation {
    SimulationOptions options;
    std::int64_t startSeconds = 0;        // distinct start seconds: the draws actually made
    std::vector<LayerSimulation> layers;  // in the configuration's order
    std::vector<DroppedLayer> dropped;
};

// "consistent with the configuration" or "skewed: p < 0.001".
std::string VerdictText(const ChiSquareResult& test);
// The layer's verdict: the one of the test, or "differs from the configuration" when the
// promise and the draw part, or "too few start seconds to judge".
std::string LayerVerdictText(const LayerSimulation& layer);
// A finding: the configuration's promise is not kept, a split is skewed or a layer is dropped.
bool SimulationHasFindings(const Simulation& simulation);
// Fewer start seconds than machines: machines share draws.
bool Clumped(const Simulation& simulation);
// For the bumped layer: the share of machines whose answer changed, or nothing when the layer has
// consistent 0 (every start draws it again anyway, so a bump changes nothing of its own).
std::optional<double> ChangedPercent(const Simulation& simulation, const LayerSimulation& layer);

// The names of the row's strategies, joined by ", ".
std::string StrategyRowNames(const LayerEntry& layer, const StrategyRow& row);

// The layers of the file at the path that lint finds dropped or erased and that the read table
// does not hold.
std::vector<DroppedLayer> DroppedLayers(const std::u16string& path, const LayerTable& read);

// REQUIRES: options.machines > 0.
Simulation Simulate(const LayerTable& configuration, const SimulationOptions& options);

// A warning when machines share start seconds; per layer a table of strategy, name, count,
// observed and expected share and a bar, the verdict with where the promise and the draw part,
// the chi-square test and, for the bumped layer, the share of machines that changed; then the
// layers the component drops.
std::string SimulationText(const Simulation& simulation);

}  // namespace lumenpyx::authoring
