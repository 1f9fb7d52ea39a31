/*
 * Finds the known key nearest to a misspelt one by edit distance. SuggestedKey measures each
 * candidate with EditDistance and keeps the best within a limit set by the key's length. The
 * answer is a view of the candidate's text, so it lives only as long as that text does.
 */
#include "key_suggestion.h"

#include <algorithm>
#include <string>

namespace lumenpyx::authoring {
namespace {

char16_t Folded(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

}  // namespace

std::size_t EditDistance(std::u16string_view left, std::u16string_view right) {
    // The optimal string alignment distance over three rows of the table.
    std::vector<std::size_t> beforePrevious(right.size() + 1);
    std::vector<std::size_t> previous(right.size() + 1);
    std::vector<std::size_t> current(right.size() + 1);
    // Row zero: reaching the first n units of right from nothing takes n insertions.
    for (std::size_t column = 0; column <= right.size(); ++column) {
        previous[column] = column;
    }
    for (std::size_t row = 1; row <= left.size(); ++row) {
        current[0] = row;
        for (std::size_t column = 1; column <= right.size(); ++column) {
            const bool same = Folded(left[row - 1]) == Folded(right[column - 1]);
            current[column] = std::min({previous[column] + 1, current[column - 1] + 1,
                                        previous[column - 1] + (same ? 0 : 1)});
            // A swap of neighbours costs one edit, counted from two rows up and two columns back:
            // vre against ver gives 1, not 2.
            if (row > 1 && column > 1 && Folded(left[row - 1]) == Folded(right[column - 2]) &&
                Folded(left[row - 2]) == Folded(right[column - 1])) {
                current[column] = std::min(current[column], beforePrevious[column - 2] + 1);
            }
        }
        // Rotates the rows without copying. The finished row ends up in previous, which is also
        // right when left is empty.
        beforePrevious.swap(previous);
        previous.swap(current);
    }
    return previous[right.size()];
}

std::optional<std::u16string_view> SuggestedKey(std::u16string_view key,
                                                const std::vector<std::u16string_view>& known) {
    const std::size_t limit = key.size() <= 4 ? 1 : 2;
    std::optional<std::u16string_view> nearest;
    std::size_t nearestDistance = limit + 1;
    for (const std::u16string_view candidate : known) {
        const std::size_t distance = EditDistance(key, candidate);
        // Being strict, this keeps the first of equally near candidates.
        if (distance < nearestDistance) {
            nearest = candidate;
            nearestDistance = distance;
        }
    }
    return nearest;
}

}  // namespace lumenpyx::authoring
