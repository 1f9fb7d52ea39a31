// The positions of many offsets in one text, each found without counting the text from its
// start again: lint and test name thousands of positions in one file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "text_scanner.h"

namespace lumenpyx::authoring {

class TextPositions {
  public:
    explicit TextPositions(std::u16string_view text);

    // What PositionOf(text, offset) answers.
    TextPosition Of(std::int32_t offset) const;

  private:
    std::vector<std::int32_t> lineStarts;  // the offset of each line's first unit
    std::int32_t size = 0;
};

}  // namespace lumenpyx::authoring
