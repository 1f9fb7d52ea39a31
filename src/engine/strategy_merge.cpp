#include <cstdint>

#include "engine/experiment_manager.h"
#include "engine/random_generator.h"
#include "platform/platform.h"

namespace lumenpyx {
namespace {

// The sum of two 32-bit signed numbers as the 32-bit two's complement machine adds them: a
// huge percentage wraps the slice bounds round instead of overflowing.
std::int32_t WrappingAdd(std::int32_t left, std::int32_t right) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(left) +
                                     static_cast<std::uint32_t>(right));
}

}  // namespace

void ExperimentManager::MergeConfiguration(const LayerTable& configuration) {
    platform::Platform& system = platform::CurrentPlatform();
    const std::int64_t now = system.UtcSeconds();
    // The seed is a second reading of the clock, cut to its low 32 bits as srand takes it.
    SeedRandom(static_cast<std::uint32_t>(system.UtcSeconds()));
    // Both tables are in the same order: the walk finds each layer's earlier entry, or the place
    // for a new one, by stepping on from the one before.
    auto position = layers.begin();
    for (const auto& [id, configured] : configuration) {
        while (position != layers.end() && position->first < id) {
            ++position;
        }
        position = MergeLayerAt(position, configured, now);
    }
    PurgeStale(now);
}

void ExperimentManager::MergeLayer(const LayerEntry& configured, std::int64_t now) {
    MergeLayerAt(layers.lower_bound(configured.id), configured, now);
}

LayerTable::iterator ExperimentManager::MergeLayerAt(LayerTable::iterator place,
                                                     const LayerEntry& configured,
                                                     std::int64_t now) {
    const bool found = place != layers.end() && place->first == configured.id;
    const bool keep = found && place->second.ver == configured.ver && place->second.consistent != 0;
    const LayerTable::iterator entry = found ? place : layers.try_emplace(place, configured.id);
    if (keep) {
        entry->second.stamp = now;
        return entry;
    }
    entry->second.id = configured.id;
    entry->second.ver = configured.ver;
    entry->second.consistent = configured.consistent;
    entry->second.strategies = configured.strategies;
    DrawStrategy(entry->second);
    entry->second.stamp = now;
    return entry;
}

void ExperimentManager::DrawStrategy(LayerEntry& layer) {
    const std::int32_t drawn = Random() % 100;
    std::int32_t lower = 0;
    for (StrategyEntry& strategy : layer.strategies) {
        const std::int32_t upper = WrappingAdd(lower, strategy.percentage);
        strategy.hit = (lower <= drawn && drawn < upper) ? 1 : 0;
        lower = upper;
    }
}

void ExperimentManager::PurgeStale(std::int64_t now) {
    for (auto position = layers.begin(); position != layers.end();) {
        if (position->second.stamp != now) {
            position = layers.erase(position);
        } else {
            ++position;
        }
    }
}

}  // namespace lumenpyx
