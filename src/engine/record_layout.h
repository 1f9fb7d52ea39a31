// The record's text between its values, in the writer's layout: CR LF line breaks, four spaces
// per level, ", " after each element of a multi-line array but the last, members in key order
// (a layer's "consistent", "id", "strategies", "ver"; a strategy's "hit", "id", "name",
// "percentage"). Root and strategy arrays hold objects, so they always spread over lines. The
// record's bytes are written with it, and a record read back is first matched against it.
#pragma once

#include <string_view>

namespace lumenpyx::recordLayout {

constexpr std::string_view recordStart = "[\r\n";
constexpr std::string_view betweenElements = ", \r\n";
constexpr std::string_view recordEnd = "\r\n]";
constexpr std::string_view layerStart = "    {\r\n        \"consistent\" : ";
constexpr std::string_view beforeLayerId = ",\r\n        \"id\" : ";
constexpr std::string_view beforeStrategies = ",\r\n        \"strategies\" : ";
constexpr std::string_view beforeVer = ",\r\n        \"ver\" : ";
constexpr std::string_view layerEnd = "\r\n    }";
constexpr std::string_view strategiesStart = "[\r\n";
constexpr std::string_view strategiesEnd = "\r\n        ]";
// A layer without strategies never had its "strategies" member made an array.
constexpr std::string_view noStrategies = "null";
constexpr std::string_view strategyStart = "            {\r\n                \"hit\" : ";
constexpr std::string_view beforeStrategyId = ",\r\n                \"id\" : ";
constexpr std::string_view beforeName = ",\r\n                \"name\" : ";
constexpr std::string_view beforePercentage = ",\r\n                \"percentage\" : ";
constexpr std::string_view strategyEnd = "\r\n            }";

}  // namespace lumenpyx::recordLayout
