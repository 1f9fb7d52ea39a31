// Files and directories through the Win32 file functions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumenpyx::platform::win32 {

// Declares file operations as free functions that take a UTF-16 path and report their outcome
// through a status, a bool, an optional or an owning pointer. The whole-file read also takes a
// size limit and a string for the bytes.
ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                             std::string& bytes);
bool ReplaceFileContents(const std::u16string& path, std::string_view bytes);
std::optional<FileAttributes> QueryAttributes(const std::u16string& path);
std::optional<FoundFile> FindFile(const std::u16string& path);
bool MakeDirectory(const std::u16string& path);
std::unique_ptr<AppendFile> OpenAppendFile(const std::u16string& path, bool truncate);

}  // namespace lumenpyx::platform::win32
