// The setting the authoring tools run the component's code in: reads reach the system, every
// write is refused, the diagnostics log stays off, and the clock answers a second the tool
// sets. A tool thus shows what the component would do without changing anything on the
// machine.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"
#include "platform/platform_wrapper.h"

namespace lumenpyx::authoring {

// Forwards reads to the wrapped platform; refuses every operation that would write a file, a
// directory or a registry key (a lock file and the removal of temporary files included). UtcSeconds
// answers the set second once one is set.
class DryRunPlatform : public platform::PlatformWrapper {
  public:
    using PlatformWrapper::PlatformWrapper;

    void SetUtcSeconds(std::int64_t seconds) { clock = seconds; }

    platform::ReplaceFileResult ReplaceFile(const std::u16string& path,
                                            std::string_view bytes) override;
    bool CreateDirectory(const std::u16string& path) override;
    std::unique_ptr<platform::AppendFile> OpenAppendFile(const std::u16string& path,
                                                         bool truncate) override;
    platform::FileLockAnswer LockFile(const std::u16string& path,
                                      std::uint32_t waitMilliseconds) override;
    std::size_t RemoveStaleTemporaryFiles(const std::u16string& path) override;
    std::optional<platform::RegistryKey> CreateRegistryKey(platform::RegistryRoot root,
                                                           const std::u16string& subKey,
                                                           std::uint32_t access) override;
    platform::ModuleHandle LoadModule(const std::u16string& path) override;
    std::int64_t UtcSeconds() override;

  private:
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
