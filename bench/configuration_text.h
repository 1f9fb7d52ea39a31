// The configuration text the benchmarks start a cycle on.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

namespace lumenpyx {

// Layers "layer-0", "layer-1", ..., each at version 1, consistent, with two strategies of 50.
inline std::string ConfigurationText(std::int64_t layerCount) {
    std::ostringstream text;
    text << "[\n";
    for (std::int64_t index = 0; index < layerCount; ++index) {
        text << (index == 0 ? "" : ",\n") << "{\"id\":\"layer-" << index
             << "\",\"ver\":1,\"consistent\":1,\"strategies\":[{\"id\":" << 2 * index
             << ",\"name\":\"control\",\"percentage\":50},{\"id\":" << 2 * index + 1
             << ",\"name\":\"variant\",\"percentage\":50}]}";
    }
    text << "\n]";
    return text.str();
}

}  // namespace lumenpyx
