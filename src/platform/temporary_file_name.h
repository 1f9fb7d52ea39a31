// The names ReplaceFile gives its temporary files, shared by both backends so that a file one
// process left is recognised by every other: "<file name>.<process id>-<serial>.tmp", both
// numbers in lower-case hexadecimal, e.g. "pyxrecord.json.1f40-0.tmp". Kept short, since the
// name must still fit the path limit when the file's own path nearly fills it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumenpyx::platform {

// The temporary name of the file name for a process and a serial number within it.
std::string TemporaryFileName(std::string_view fileName, std::uint32_t processId,
                              std::uint32_t serial);
std::u16string TemporaryFileName(std::u16string_view fileName, std::uint32_t processId,
                                 std::uint32_t serial);

// The process id in the candidate when it is a temporary name of the file name; empty for any
// other name.
std::optional<std::uint32_t> TemporaryFileProcess(std::string_view fileName,
                                                  std::string_view candidate);
std::optional<std::uint32_t> TemporaryFileProcess(std::u16string_view fileName,
                                                  std::u16string_view candidate);

}  // namespace lumenpyx::platform
