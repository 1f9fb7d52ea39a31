#include "text_positions.h"

#include <algorithm>

namespace lumenpyx::authoring {

TextPositions::TextPositions(std::u16string_view text)
    : size(static_cast<std::int32_t>(text.size())) {
    lineStarts.push_back(0);
    for (std::int32_t index = 0; index < size; ++index) {
        if (text[index] == u'\n') {
            lineStarts.push_back(index + 1);
        }
    }
}

TextPosition TextPositions::Of(std::int32_t offset) const {
    const std::int32_t clamped = std::clamp(offset, 0, size);
    // The lines that start at or before the offset; the last of them holds it.
    const auto line = std::upper_bound(lineStarts.begin(), lineStarts.end(), clamped);
    const auto number = static_cast<std::int32_t>(line - lineStarts.begin());
    return {number, clamped - *(line - 1) + 1};
}

}  // namespace lumenpyx::authoring
