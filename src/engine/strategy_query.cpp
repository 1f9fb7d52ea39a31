#include <string_view>

#include "engine/experiment_manager.h"

namespace lumenpyx {

std::int32_t ExperimentManager::QueryStrategy(const char16_t* layerId) {
    // The view avoids an allocation under the lock; the table compares it in place.
    const std::u16string_view key =
        layerId != nullptr ? std::u16string_view(layerId) : std::u16string_view();
    boost::mutex::scoped_lock guard(lock);
    const auto found = layers.find(key);
    if (found == layers.end()) {
        return 0;
    }
    return FirstHitStrategy(found->second);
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
