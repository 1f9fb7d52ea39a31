#include "dry_run.h"

#include "diagnostics/diagnostic_log.h"

namespace lumenpyx::authoring {

using namespace platform;

// Refused before anything is made: no temporary file is created.
ReplaceFileResult DryRunPlatform::ReplaceFile(const std::u16string&, std::string_view) {
    return {ReplaceStep::temporaryFile, 0};
}

bool DryRunPlatform::CreateDirectory(const std::u16string&) {
    return false;
}

std::unique_ptr<AppendFile> DryRunPlatform::OpenAppendFile(const std::u16string&, bool) {
    return nullptr;
}

// Without a lock the cycle runs as it does where none can be had, and creates no lock file.
FileLockAnswer DryRunPlatform::LockFile(const std::u16string&, std::uint32_t) {
    return FileLockAnswer{};
}

std::size_t DryRunPlatform::RemoveStaleTemporaryFiles(const std::u16string&) {
    return 0;
}

// A key the component would create when missing holds no values, so refusing to create it
// leads its lookups to the same answer as creating it would.
std::optional<RegistryKey> DryRunPlatform::CreateRegistryKey(RegistryRoot, const std::u16string&,
                                                             std::uint32_t) {
    return std::nullopt;
}

// No library is loaded: the reporter is never to be reached from a dry run.
ModuleHandle DryRunPlatform::LoadModule(const std::u16string&) {
    return nullptr;
}

std::int64_t DryRunPlatform::UtcSeconds() {
    return clock.has_value() ? *clock : PlatformWrapper::UtcSeconds();
}

DryRun::DryRun()
    : dryRunPlatform(CurrentPlatform()), scope(dryRunPlatform), previousLogEnabled(logEnabled) {
    logEnabled = 0;
}

DryRun::~DryRun() {
    logEnabled = previousLogEnabled;
}

}  // namespace lumenpyx::authoring
