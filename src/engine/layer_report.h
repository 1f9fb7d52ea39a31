// Reports one strategy of a layer under the layer's id.
#pragma once

#include <cstdint>

#include "engine/layer_entry.h"
#include "report/report_strategy.h"

namespace lumenpyx {

inline void ReportStrategy(const LayerEntry& layer, std::int32_t curver, std::int32_t consistent,
                           std::int32_t strategyId) {
    ReportStrategy(layer.id, curver, consistent, strategyId);
}

}  // namespace lumenpyx
