// The engine's records: one experiment layer with its strategies, and the table of layers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/node_blocks.h"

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

// Ids in the order std::u16string compares them, by their char16_t code units as unsigned
// numbers, which is the order every walk (merge, purge, save, report) must follow: "A" < "AB" <
// "B" < "a". Equal units are passed four at a time, since the ids of a table tend to share a
// prefix. Transparent, so that a lookup takes a std::u16string_view without copying the id.
struct IdOrder {
    using is_transparent = void;

    bool operator()(std::u16string_view left, std::u16string_view right) const {
        const std::size_t common = std::min(left.size(), right.size());
        constexpr std::size_t step = 4;
        std::size_t index = 0;
        while (common - index >= step && std::memcmp(left.data() + index, right.data() + index,
                                                     step * sizeof(char16_t)) == 0) {
            index += step;
        }
        for (; index < common; ++index) {
            if (left[index] != right[index]) {
                return left[index] < right[index];
            }
        }
        return left.size() < right.size();
    }
};

// Room for more strategies in a layer's list: exactly as many for the layer's first entry, at
// least double the room for a later entry of the same id, so that a layer given many times over
// is read in time linear in its entries, not in their square.
inline void ReserveStrategies(std::vector<StrategyEntry>& strategies, std::size_t more) {
    const std::size_t needed = strategies.size() + more;
    if (needed > strategies.capacity()) {
        strategies.reserve(std::max(needed, 2 * strategies.capacity()));
    }
}

// Layers by id, each table's nodes in blocks of its own.
using LayerTable = std::map<std::u16string, LayerEntry, IdOrder,
                            BlockAllocator<std::pair<const std::u16string, LayerEntry>>>;

}  // namespace lumenpyx
