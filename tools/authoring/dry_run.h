// The setting the authoring tools run the component's code in: reads reach the system, every
// write is refused, the diagnostics log stays off, and the clock answers a second the tool
// sets. A tool thus shows what the component would do without changing anything on the
// machine.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace lumenpyx::authoring {

// Forwards reads to a target platform; refuses every operation that would write a file, a
// directory or a registry key. UtcSeconds answers the set second once one is set.
class DryRunPlatform : public platform::Platform {
  public:
    explicit DryRunPlatform(platform::Platform& wrapped) : target(wrapped) {}

    void SetUtcSeconds(std::int64_t seconds) { clock = seconds; }

    platform::ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                           std::string& bytes) override;
    bool ReplaceFile(const std::u16string& path, std::string_view bytes) override;
    std::optional<platform::FileAttributes> QueryAttributes(const std::u16string& path) override;
    std::optional<platform::FoundFile> FindFile(const std::u16string& path) override;
    bool CreateDirectory(const std::u16string& path) override;
    std::unique_ptr<platform::AppendFile> OpenAppendFile(const std::u16string& path,
                                                         bool truncate) override;
    std::uint32_t ExecutablePath(std::u16string& path) override;
    bool RoamingAppDataFolder(std::u16string& folder) override;
    bool OpenRegistryKey(platform::RegistryRoot root, const std::u16string& subKey,
                         std::uint32_t access, platform::RegistryKey& key) override;
    bool CreateRegistryKey(platform::RegistryRoot root, const std::u16string& subKey,
                           std::uint32_t access, platform::RegistryKey& key) override;
    platform::RegistryQueryStatus QueryRegistryValue(platform::RegistryKey key,
                                                     const std::u16string& name,
                                                     std::uint32_t capacityBytes,
                                                     platform::RegistryValue& value) override;
    void CloseRegistryKey(platform::RegistryKey key) override;
    platform::ModuleHandle FindLoadedModule(const std::u16string& fileName) override;
    platform::ModuleHandle LoadModule(const std::u16string& path) override;
    void* FindSymbol(platform::ModuleHandle module, const char* name) override;
    platform::CalendarFields LocalTime() override;
    std::int64_t UtcSeconds() override;
    std::int64_t LocalTimeToSeconds(const platform::BrokenDownTime& time) override;
    std::uint32_t CurrentThreadId() override;
    bool MultiByteToUtf16(platform::CodePage codePage, std::string_view bytes,
                          std::u16string& text) override;
    bool Utf16ToUtf8(std::u16string_view text, std::string& bytes) override;

  private:
    platform::Platform& target;
    std::optional<std::int64_t> clock;
};

// For its life the component runs on a DryRunPlatform over the platform current at its
// construction, with the diagnostics log switched off. REQUIRES: one thread.
class DryRun {
  public:
    DryRun();
    ~DryRun();
    DryRun(const DryRun&) = delete;
    DryRun& operator=(const DryRun&) = delete;

    void SetUtcSeconds(std::int64_t seconds) { dryRunPlatform.SetUtcSeconds(seconds); }

  private:
    DryRunPlatform dryRunPlatform;
    platform::ScopedPlatform scope;
    std::int32_t previousLogEnabled;
};

}  // namespace lumenpyx::authoring
