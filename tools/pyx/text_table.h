// A table printed in aligned columns: a header row, then one row per entry.
#pragma once

#include <string>
#include <vector>

namespace pyx {

class TextTable {
  public:
    explicit TextTable(std::vector<std::string> header);

    // A row shorter than the header leaves its last cells empty.
    void AddRow(std::vector<std::string> row);
    bool Empty() const { return rows.empty(); }
    // Every row on its own line, cells padded to the widest of their column and separated by
    // two spaces, each line indented by two spaces; no trailing blanks.
    std::string Text() const;

  private:
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

}  // namespace pyx
