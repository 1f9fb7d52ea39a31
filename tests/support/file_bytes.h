// A file's bytes on the real disk, read or written whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumenpyx::testing {

// Empty when the file cannot be opened.
std::optional<std::string> ReadBytes(const std::filesystem::path& path);
// Replaces the file's contents with the bytes.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace lumenpyx::testing
