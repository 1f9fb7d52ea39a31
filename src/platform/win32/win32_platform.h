// The Win32 backend: one class whose operations are defined in the unit of their concept
// (files.cpp, file_lock.cpp, process.cpp, registry.cpp, modules.cpp, time.cpp, text.cpp). An
// open HKEY travels as the RegistryKey integer.
#pragma once

// <windows.h> comes first so that platform.h, included after it, takes back the names its
// macros would rename (CreateDirectory, ReplaceFile) for every unit of the backend.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumenpyx::platform::win32 {

class Win32Platform final : public Platform {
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

// The application directory of the library search: the folder of the process's executable
// without a final separator, however long its path; empty when the system does not tell it.
std::u16string ApplicationDirectory();

}  // namespace lumenpyx::platform::win32
