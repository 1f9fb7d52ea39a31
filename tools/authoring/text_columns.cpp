/*
 * Lays out rows of text cells as aligned lines and formats percentages; AlignedRows measures every
 * row before it pads, since a column's width is known only after the last one.
 */
#include "text_columns.h"

#include <algorithm>
#include <cstdio>

namespace lumenpyx::authoring {
namespace {

std::size_t CharacterCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts code
        // points.
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

}  // namespace

std::string AlignedRows(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], CharacterCount(row[column]));
        }
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line = "  ";
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            if (column + 1 < row.size()) {
                // The subtraction cannot wrap: the width is the maximum of this same count.
                line.append(widths[column] - CharacterCount(row[column]) + 2, ' ');
            }
        }
        // When the line is all blanks, npos + 1 wraps to 0 and the indent is erased too.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

std::string PercentText(double percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", percent);
    return text;
}

}  // namespace lumenpyx::authoring
