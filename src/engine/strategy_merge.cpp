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
    for (const auto& [id, configured] : configuration) {
        MergeLayer(configured, now);
    }
    PurgeStale(now);
}

void ExperimentManager::MergeLayer(const LayerEntry& configured, std::int64_t now) {
    const auto earlier = layers.find(configured.id);
    const bool keep = earlier != layers.end() && earlier->second.ver == configured.ver &&
                      earlier->second.consistent != 0;
    LayerEntry& entry = earlier != layers.end() ? earlier->second : layers[configured.id];
    if (keep) {
        entry.stamp = now;
        return;
    }
    entry.id = configured.id;
    entry.ver = configured.ver;
    entry.consistent = configured.consistent;
    entry.strategies = configured.strategies;
    DrawStrategy(entry);
    entry.stamp = now;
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
