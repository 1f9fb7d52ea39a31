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

struct LayerSimulation {
    LayerEntry configured;
    ExpectedSplit expected;
    // Machines the host answers each strategy (by index), and machines answered 0.
    std::vector<std::int64_t> answered;
    std::int64_t nothing = 0;
    ChiSquareResult test;
    // For the bumped layer: machines whose answer changed with the bump.
    std::optional<std::int64_t> changed;
};

struct Simulation {
    SimulationOptions options;
    std::vector<LayerSimulation> layers;  // in the configuration's order
};

// "consistent with the configuration" or "skewed: p < 0.001".
std::string VerdictText(const ChiSquareResult& test);
// For the bumped layer: the share of machines whose answer changed, or nothing when the layer has
// consistent 0 (every start draws it again anyway, so a bump changes nothing of its own).
std::optional<double> ChangedPercent(const Simulation& simulation, const LayerSimulation& layer);

// REQUIRES: options.machines > 0.
Simulation Simulate(const LayerTable& configuration, const SimulationOptions& options);

// Per layer a table of strategy, name, count, observed and expected share and a bar, then the
// chi-square test and, for the bumped layer, the share of machines that changed.
std::string SimulationText(const Simulation& simulation);

}  // namespace lumenpyx::authoring
