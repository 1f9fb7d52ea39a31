// A wrapper that makes a chosen call of an operation fail (once, or from then on) and counts
// the calls of every operation; for crash, disk-full and refused-resource tests.
//
// A failed call does not reach the target and answers the operation's failure value:
// ReadWholeFile the status set with SetReadFailure (cannotOpen unless set), ReplaceFile a failed
// replace step without an error code, CreateDirectory false, LockFile cannotOpen,
// RemoveStaleTemporaryFiles 0 (nothing removed), registry open and create, RoamingAppDataFolder,
// the conversions, QueryAttributes and FindFile empty, OpenAppendFile and the module operations
// null, ExecutablePath 0, QueryRegistryValue failed, LocalTimeToSeconds -1. Writes and flushes of
// an append file opened through this wrapper count as appendWrite and appendFlush and fail by
// writing nothing and answering false. CloseRegistryKey, LocalTime, UtcSeconds and CurrentThreadId
// cannot fail; they are only counted.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>

#include "platform/platform_wrapper.h"

namespace lumenpyx::testing {

enum class Operation {
    readWholeFile,
    replaceFile,
    queryAttributes,
    findFile,
    createDirectory,
    openAppendFile,
    appendWrite,
    appendFlush,
    lockFile,
    removeStaleTemporaryFiles,
    executablePath,
    roamingAppDataFolder,
    openRegistryKey,
    createRegistryKey,
    queryRegistryValue,
    closeRegistryKey,
    findLoadedModule,
    loadModule,
    findSymbol,
    localTime,
    utcSeconds,
    localTimeToSeconds,
    currentThreadId,
    multiByteToUtf16,
    utf16ToUtf8,
};

enum class FailureMode {
    once,        // only the chosen call fails
    fromThenOn,  // the chosen call and every later one fail
};

class FailingPlatform : public platform::PlatformWrapper {
  public:
    explicit FailingPlatform(platform::Platform& wrapped) : PlatformWrapper(wrapped) {}

    // Makes a call of the operation fail. Calls are numbered from 1 over the life of the
    // wrapper: callNumber 3 is the third call ever made of that operation.
    void FailCall(Operation operation, std::size_t callNumber,
                  FailureMode mode = FailureMode::once);
    // Stops failing the operation.
    void Heal(Operation operation);
    void SetReadFailure(platform::ReadFileStatus status);
    std::size_t CallCount(Operation operation) const;

    platform::ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                           std::string& bytes) override;
    platform::ReplaceFileResult ReplaceFile(const std::u16string& path,
                                            std::string_view bytes) override;
    std::optional<platform::FileAttributes> QueryAttributes(const std::u16string& path) override;
    std::optional<platform::FoundFile> FindFile(const std::u16string& path) override;
    bool CreateDirectory(const std::u16string& path) override;
    std::unique_ptr<platform::AppendFile> OpenAppendFile(const std::u16string& path,
                                                         bool truncate) override;
    platform::FileLockAnswer LockFile(const std::u16string& path,
                                      std::uint32_t waitMilliseconds) override;
    std::size_t RemoveStaleTemporaryFiles(const std::u16string& path) override;
    std::uint32_t ExecutablePath(std::u16string& path) override;
    std::optional<std::u16string> RoamingAppDataFolder() override;
    std::optional<platform::RegistryKey> OpenRegistryKey(platform::RegistryRoot root,
                                                         const std::u16string& subKey,
                                                         std::uint32_t access) override;
    std::optional<platform::RegistryKey> CreateRegistryKey(platform::RegistryRoot root,
                                                           const std::u16string& subKey,
                                                           std::uint32_t access) override;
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
    std::optional<std::u16string> MultiByteToUtf16(platform::CodePage codePage,
                                                   std::string_view bytes) override;
    std::optional<std::string> Utf16ToUtf8(std::u16string_view text) override;

  private:
    class FailingAppendFile;

    static constexpr std::size_t operationCount =
        static_cast<std::size_t>(Operation::utf16ToUtf8) + 1;

    struct Plan {
        std::size_t callNumber = 0;  // 0: no failure planned
        FailureMode mode = FailureMode::once;
    };

    // Counts the call and tells whether it is to fail.
    bool NextCallFails(Operation operation);

    mutable std::mutex mutex;
    std::array<std::size_t, operationCount> callCounts{};
    std::array<Plan, operationCount> plans{};
    platform::ReadFileStatus readFailure = platform::ReadFileStatus::cannotOpen;
};

}  // namespace lumenpyx::testing
