// Where the record and the configuration are, and which configuration file is read.
#pragma once

#include <cstdint>
#include <string>

namespace lumenpyx {

class ExperimentManager;

// The host executable's directory with its trailing separator; empty when unreadable.
std::u16string HostExeDirectory();
// Appends "\" unless the text already ends in "\" or "/".
void EnsureTrailingSeparator(std::u16string& text);
// Index 0: the record; 1: the configuration after the override choice. Writes a log line.
std::u16string DataFilePath(const ExperimentManager& manager, std::int32_t index);

}  // namespace lumenpyx
