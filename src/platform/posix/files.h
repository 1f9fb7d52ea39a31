// Files and directories on POSIX. Paths are component paths (see native_path.h).
//
// Windows share modes cannot be had here: a file another process holds open for writing is
// still readable, so ReadWholeFile answers cannotOpen only for a missing or unreadable file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumenpyx::platform::posix {

ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                             std::string& bytes);
bool ReplaceFile(const std::u16string& path, std::string_view bytes);
// The same two on a path already in the system's form; the registry file uses them.
ReadFileStatus ReadWholeNativeFile(const std::string& nativePath, std::uint64_t sizeLimit,
                                   std::string& bytes);
bool ReplaceNativeFile(const std::string& nativePath, std::string_view bytes);
std::optional<FileAttributes> QueryAttributes(const std::u16string& path);
std::optional<FoundFile> FindFile(const std::u16string& path);
bool CreateDirectory(const std::u16string& path);
std::unique_ptr<AppendFile> OpenAppendFile(const std::u16string& path, bool truncate);

}  // namespace lumenpyx::platform::posix
