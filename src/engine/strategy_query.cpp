/*
 * Answers which strategy a layer was given. The layer's entry is looked up by id, and its first
 * strategy marked as hit gives the answer; 0 stands for an unknown layer and for a layer without a
 * hit.
 */
#include <atomic>
#include <string_view>

#include "engine/experiment_manager.h"

namespace lumenpyx {
namespace {

std::int32_t AssignedStrategy(const LayerTable& layers, std::u16string_view layerId) {
    const auto found = layers.find(layerId);
    if (found == layers.end()) {
        return 0;
    }
    return FirstHitStrategy(found->second);
}

}  // namespace

std::int32_t ExperimentManager::QueryStrategy(const char16_t* layerId) {
    // The view avoids an allocation; the table compares it in place.
    const std::u16string_view key =
        layerId != nullptr ? std::u16string_view(layerId) : std::u16string_view();
    // The acquire load pairs with the release store at the end of Start: whoever reads true also
    // sees the finished table and needs no lock. Until then a cycle may still be changing it.
    if (layersPublished.load(std::memory_order_acquire)) {
        return AssignedStrategy(layers, key);
    }
    boost::mutex::scoped_lock guard(lock);
    return AssignedStrategy(layers, key);
}

std::int32_t FirstHitStrategy(const LayerEntry& layer) {
    for (const StrategyEntry& strategy : layer.strategies) {
        if (strategy.hit != 0) {
            return strategy.id;
        }
    }
    return 0;
}

}  // namespace lumenpyx
