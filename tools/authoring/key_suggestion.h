// "Did you mean": the known key nearest to a key the component does not read.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace lumenpyx::authoring {

// The edit distance of two texts (insertions, deletions, substitutions and swaps of neighbours,
// letters compared without regard to ASCII case).
std::size_t EditDistance(std::u16string_view left, std::u16string_view right);

// The known key a misspelling most likely meant: the nearest within one edit for keys of up to
// four units, two for longer ones; none when nothing is that near.
std::optional<std::u16string_view> SuggestedKey(std::u16string_view key,
                                                const std::vector<std::u16string_view>& known);

}  // namespace lumenpyx::authoring
