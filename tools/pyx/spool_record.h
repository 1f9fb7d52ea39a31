// One record as the development reporter spools it: a JSON object with the table
// declaration and the fields in the order they were given.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pyx {

struct SpoolRecord {
    std::string declaration;  // UTF-8
    // Each field's name and its value as text (strings unquoted, numbers in decimal).
    std::vector<std::pair<std::string, std::string>> fields;
};

// Empty when the line is not such an object.
std::optional<SpoolRecord> ParseSpoolRecord(const std::string& utf8Line);

}  // namespace pyx
