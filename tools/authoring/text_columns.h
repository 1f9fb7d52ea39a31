// Rows of cells printed in aligned columns.
#pragma once

#include <string>
#include <vector>

namespace lumenpyx::authoring {

// Each row on its own line, indented by two spaces, cells padded to the widest of their column
// (counted in characters of their UTF-8 text) and two spaces apart; no trailing blanks.
std::string AlignedRows(const std::vector<std::vector<std::string>>& rows);

// Percent with one decimal: "70.1%".
std::string PercentText(double percent);

}  // namespace lumenpyx::authoring
