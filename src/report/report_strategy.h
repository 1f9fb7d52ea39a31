// Hands one strategy of a layer to the maker's telemetry reporter library. Never fails towards
// the caller: without a reporter nothing is reported.
#pragma once

#include <cstdint>

#include "engine/layer_entry.h"

namespace lumenpyx {

void ReportStrategy(const LayerEntry& layer, std::int32_t curver, std::int32_t consistent,
                    std::int32_t strategyId);

}  // namespace lumenpyx
