// The names ReplaceFile gives its temporary files, shared by both backends so that a file one
// process left is recognised by every other: "<file name>.<process id>-<serial>.tmp", both
// numbers in lower-case hexadecimal, e.g. "pyxrecord.json.1f40-0.tmp". Kept short, since the
// name must still fit the path limit when the file's own path nearly fills it. And the choice
// of the ones a killed process left, which the backends and the memory double share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One entry of the folder beside the file, as the sweep sees it.
template <typename Char>
struct BasicFolderEntry {
    std::basic_string<Char> name;
    // False for a symbolic link, a reparse point, a directory or anything else that is not a
    // plain file: nothing is removed through such a name.
    bool regularFile = false;
    // The last write, in milliseconds since 1970-01-01 00:00:00 UTC.
    std::int64_t lastWriteMilliseconds = 0;
};
using FolderEntry = BasicFolderEntry<char16_t>;
using NativeFolderEntry = BasicFolderEntry<char>;

// What the system tells of the process of an id.
struct ProcessLife {
    bool ended = false;  // no process of the id runs
    // When the running process of the id started, in milliseconds since 1970-01-01 00:00:00
    // UTC; empty when the system does not tell (another user's process).
    std::optional<std::int64_t> startMilliseconds;
};

// A file written this long or longer before its process's start was written by an earlier
// process of the same id. The margin covers coarse file times (FAT keeps 2 seconds) and a
// start time read in whole clock ticks.
inline constexpr std::int64_t earlierProcessMarginMilliseconds = 2000;

// The names among the entries that are temporary files of the file name left by a process
// that ended in the middle of its replacement: regular files whose process has ended, or whose
// last write lies at least the margin before the start of the running process of their id (a
// container's main process is always process 1, so its earlier runs left files under its own
// id). lifeOf is asked once per entry that has a temporary name of the file.
std::vector<std::u16string> SelectStaleTemporaryFiles(
    std::u16string_view fileName, const std::vector<FolderEntry>& entries,
    const std::function<ProcessLife(std::uint32_t processId)>& lifeOf);
std::vector<std::string> SelectStaleTemporaryFiles(
    std::string_view fileName, const std::vector<NativeFolderEntry>& entries,
    const std::function<ProcessLife(std::uint32_t processId)>& lifeOf);

}  // namespace lumenpyx::platform
