// A platform that forwards every call to a target, so that a variant (a test double, the
// authoring tools' dry run) overrides only the operations it changes. ReadWholeFileInto and
// ReplaceFileFrom are not forwarded: they reach the target through this wrapper's ReadWholeFile
// and ReplaceFile, so that a variant which refuses or watches those sees every read and every
// replacement.
#pragma once

#include "platform/platform.h"

namespace lumenpyx::platform {

class PlatformWrapper : public Platform {
  public:
    explicit PlatformWrapper(Platform& wrapped) : target(wrapped) {}

    Platform& Target() { return target; }

    ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                 std::string& bytes) override;
    ReplaceFileResult ReplaceFile(const std::u16string& path, std::string_view bytes) override;
    std::optional<FileAttributes> QueryAttributes(const std::u16string& path) override;
    std::optional<FoundFile> FindFile(const std::u16string& path) override;
    bool CreateDirectory(const std::u16string& path) override;
    std::unique_ptr<AppendFile> OpenAppendFile(const std::u16string& path, bool truncate) override;
    FileLockAnswer LockFile(const std::u16string& path, std::uint32_t waitMilliseconds) override;
    std::size_t RemoveStaleTemporaryFiles(const std::u16string& path) override;
    void FlushFolder(const std::u16string& path) override;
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

  private:
    Platform& target;
};

}  // namespace lumenpyx::platform
