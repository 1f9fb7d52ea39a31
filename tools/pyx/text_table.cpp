/*
 * Collects rows and lays them out only when Text is called, because a column's width is known only
 * after its widest cell has been seen. Text therefore makes two passes: one to measure, one to
 * append the lines.
 */
#include "text_table.h"

#include <algorithm>
#include <utility>

namespace pyx {
namespace {

// Columns are measured in characters, not bytes, so that UTF-8 ids line up.
std::size_t DisplayWidth(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char byte) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so "é" (C3 A9) has
        // width 1.
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

}  // namespace

TextTable::TextTable(std::vector<std::string> headerCells) : header(std::move(headerCells)) {}

void TextTable::AddRow(std::vector<std::string> row) {
    // This only ever lengthens a row; one longer than the header keeps its extra cells.
    row.resize(std::max(row.size(), header.size()));
    rows.push_back(std::move(row));
}

std::string TextTable::Text() const {
    std::vector<std::size_t> widths(header.size());
    for (std::size_t column = 0; column < header.size(); ++column) {
        widths[column] = DisplayWidth(header[column]);
    }
    for (const auto& row : rows) {
        // Rows may have more cells than the header, and appendLine indexes widths by cell, so
        // widths must grow to the longest row.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], DisplayWidth(row[column]));
        }
    }
    std::string text;
    const auto appendLine = [&](const std::vector<std::string>& cells) {
        std::string line = "  ";
        for (std::size_t column = 0; column < cells.size(); ++column) {
            line += cells[column];
            if (column + 1 < cells.size()) {
                // The subtraction cannot wrap, because no cell is wider than its column. In a
                // column of width 5, "ab" is followed by 3 + 2 spaces.
                line.append(widths[column] - DisplayWidth(cells[column]) + 2, ' ');
            }
        }
        // Empty last cells leave padding behind. For a line of blanks only, npos + 1 wraps to 0
        // and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    };
    appendLine(header);
    for (const auto& row : rows) {
        appendLine(row);
    }
    return text;
}

}  // namespace pyx
