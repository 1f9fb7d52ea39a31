// The POSIX backend: one class whose operations are defined in the unit of their concept
// (files.cpp, file_lock.cpp, process.cpp, registry.cpp, modules.cpp, time.cpp, text.cpp).
//
// Files: Windows share modes cannot be had here: a file another process holds open for writing
// is still readable, so ReadWholeFile answers cannotOpen only for a missing or unreadable file
// and for what is no regular file (a FIFO, a device), which is opened without waiting on it.
// A file lock is flock's, which every process of the machine sees and the kernel frees with its
// holder.
//
// The registry: a .reg file at $LUMENPYX_REGISTRY, default ~/.config/lumenpyx/registry.reg.
// Every operation looks at the file's identity (device, inode, size, change and modification
// times) and reads it again when that changed, so edits by other processes show at once. Creating a
// key adds its section to the file, which is replaced atomically. Access rights are accepted and
// not checked: a file has no per-key security.
//
// Libraries: a relative path is tried under the executable's folder and, when it is a bare
// name, through the loader's own search; the current directory is never tried on purpose. A
// loaded library is found by its file name among the loaded objects, as Windows finds it.
//
// Time: the local zone is the C library's (TZ). Text: ANSI is Windows-1252.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumenpyx::platform::posix {

class PosixPlatform final : public Platform {
  public:
    ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                 std::string& bytes) override;
    ReadFileStatus ReadWholeFileInto(const std::u16string& path, std::uint64_t sizeLimit,
                                     FileBuffer& buffer) override;
    ReplaceFileResult ReplaceFile(const std::u16string& path, std::string_view bytes) override;
    std::optional<FileAttributes> QueryAttributes(const std::u16string& path) override;
    std::optional<FoundFile> FindFile(const std::u16string& path) override;
    bool CreateDirectory(const std::u16string& path) override;
    std::unique_ptr<AppendFile> OpenAppendFile(const std::u16string& path, bool truncate) override;
    FileLockAnswer LockFile(const std::u16string& path, std::uint32_t waitMilliseconds) override;
    ReplaceFileResult ReplaceFileFrom(const std::u16string& path, const ByteSource& bytes,
                                      RenameDurability durability) override;
    void FlushFolder(const std::u16string& path) override;
    std::size_t RemoveStaleTemporaryFiles(const std::u16string& path) override;

    std::uint32_t ExecutablePath(std::u16string& path) override;
    std::optional<std::u16string> RoamingAppDataFolder() override;

    std::optional<RegistryKey> OpenRegistryKey(RegistryRoot root, const std::u16string& subKey,
                                               std::uint32_t access) override;
    std::optional<RegistryKey> CreateRegistryKey(RegistryRoot root, const std::u16string& subKey,
                                                 std::uint32_t access) override;
    RegistryQueryStatus QueryRegistryValue(RegistryKey key, const std::u16string& name,
                                           std::uint32_t capacityBytes,
                                           RegistryValue& value) override;
    void CloseRegistryKey(RegistryKey key) override;
    std::optional<RegistryQueryStatus> ReadRegistryValue(
        RegistryRoot root, const std::u16string& subKey, std::uint32_t access,
        const std::u16string& name, std::uint32_t capacityBytes, RegistryValue& value) override;

    ModuleHandle FindLoadedModule(const std::u16string& fileName) override;
    ModuleHandle LoadModule(const std::u16string& path) override;
    void* FindSymbol(ModuleHandle module, const char* name) override;

    CalendarFields LocalTime() override;
    std::int64_t UtcSeconds() override;
    std::int64_t LocalTimeToSeconds(const BrokenDownTime& time) override;
    std::uint32_t CurrentThreadId() override;

    std::optional<std::u16string> MultiByteToUtf16(CodePage codePage,
                                                   std::string_view bytes) override;
    std::optional<std::string> Utf16ToUtf8(std::u16string_view text) override;
};

// What the backend's units share on paths already in the system's form.

// ReadWholeFile, ReplaceFile and RemoveStaleTemporaryFiles on a native path; the registry file
// uses them.
ReadFileStatus ReadWholeNativeFile(const std::string& nativePath, std::uint64_t sizeLimit,
                                   std::string& bytes);
ReplaceFileResult ReplaceNativeFile(const std::string& nativePath, std::string_view bytes);
ReplaceFileResult ReplaceNativeFileFrom(const std::string& nativePath, const ByteSource& bytes,
                                        RenameDurability durability);
std::size_t RemoveStaleNativeTemporaryFiles(const std::string& nativePath);
// The executable's path as the system names it (/proc/self/exe, read once per process); empty
// when unreadable.
const std::optional<std::string>& NativeExecutablePath();

}  // namespace lumenpyx::platform::posix
