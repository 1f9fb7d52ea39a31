// The engine's records: one experiment layer with its strategies, and the table of layers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lumenpyx {

struct StrategyEntry {
    std::int32_t id = 0;
    std::int32_t hit = 0;  // non-zero: this strategy was drawn for its layer
    std::u16string name;
    std::int32_t percentage = 0;  // width of the strategy's slice of 0 to 99 in the draw
};

struct LayerEntry {
    std::u16string id;
    std::int32_t ver = 0;
    std::int32_t consistent = 1;  // non-zero: keep the earlier draw while ver is unchanged
    std::vector<StrategyEntry> strategies;
    std::int64_t stamp = 0;  // time of the refresh that last merged the layer; never saved
};

// Layers by id. std::u16string compares char16_t code units as unsigned numbers, which is the
// order every walk (merge, purge, save, report) must follow: "A" < "AB" < "B" < "a". The
// transparent comparison lets a lookup take a std::u16string_view without copying the id.
using LayerTable = std::map<std::u16string, LayerEntry, std::less<>>;

}  // namespace lumenpyx
