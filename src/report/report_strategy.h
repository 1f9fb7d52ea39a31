// Hands one strategy of a layer to the maker's telemetry reporter library. Never fails towards
// the caller: without a reporter nothing is reported.
#pragma once

#include <cstdint>
#include <string>

namespace lumenpyx {

// One record of the strategy of the layer with the id.
void ReportStrategy(const std::u16string& layerId, std::int32_t curver, std::int32_t consistent,
                    std::int32_t strategyId);

}  // namespace lumenpyx
