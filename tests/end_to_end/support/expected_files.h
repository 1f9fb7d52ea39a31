// What the component is expected to leave behind, written out independently of its own
// writer: the record's bytes in the fixed pretty layout, and the reporter's trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumenpyx::testing {

struct StrategyData {
    std::int32_t id = 0;
    std::string name;
    std::int32_t hit = 0;
    std::int32_t percentage = 0;
};

struct LayerData {
    std::string id;
    std::int32_t ver = 0;
    std::int32_t consistent = 0;
    std::vector<StrategyData> strategies;
};

// A record of these layers (given in ascending id order): UTF-8 with a byte-order mark,
// CR LF, four spaces per level, members in key order. No layers: no bytes at all.
std::string RecordBytes(const std::vector<LayerData>& layers);

// The development reporter's trace of reporting every strategy of these layers, in order.
std::vector<std::string> ReportTrace(const std::vector<LayerData>& layers);

}  // namespace lumenpyx::testing
