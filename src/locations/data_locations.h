// Where the record and the configuration are, and which configuration file is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumenpyx {

// The host executable's directory with its trailing separator; empty when unreadable. None when
// the folder is unknown: the path filled the 260-unit buffer, so it was cut.
std::optional<std::u16string> HostExeDirectory();
// Appends "\" unless the text already ends in "\" or "/".
void EnsureTrailingSeparator(std::u16string& text);
// The record's path in the data directory (which ends in a separator); writes no log line.
std::u16string RecordFilePath(std::u16string_view dataDirectory);
// The data file of the index in the data directory (which ends in a separator). Index 0: the
// record; 1: the configuration after the override choice; any other: the directory itself.
// Writes a log line (LogDataFilePath's).
std::u16string DataFilePath(std::u16string_view dataDirectory, std::int32_t index);
// The log line that names a data file's path.
void LogDataFilePath(std::u16string_view path);

}  // namespace lumenpyx
