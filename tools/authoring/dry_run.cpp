#include "dry_run.h"

#include "diagnostics/diagnostic_log.h"

namespace lumenpyx::authoring {

using namespace platform;

ReadFileStatus DryRunPlatform::ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                             std::string& bytes) {
    return target.ReadWholeFile(path, sizeLimit, bytes);
}

bool DryRunPlatform::ReplaceFile(const std::u16string&, std::string_view) {
    return false;
}

std::optional<FileAttributes> DryRunPlatform::QueryAttributes(const std::u16string& path) {
    return target.QueryAttributes(path);
}

std::optional<FoundFile> DryRunPlatform::FindFile(const std::u16string& path) {
    return target.FindFile(path);
}

bool DryRunPlatform::CreateDirectory(const std::u16string&) {
    return false;
}

std::unique_ptr<AppendFile> DryRunPlatform::OpenAppendFile(const std::u16string&, bool) {
    return nullptr;
}

std::uint32_t DryRunPlatform::ExecutablePath(std::u16string& path) {
    return target.ExecutablePath(path);
}

bool DryRunPlatform::RoamingAppDataFolder(std::u16string& folder) {
    return target.RoamingAppDataFolder(folder);
}

bool DryRunPlatform::OpenRegistryKey(RegistryRoot root, const std::u16string& subKey,
                                     std::uint32_t access, RegistryKey& key) {
    return target.OpenRegistryKey(root, subKey, access, key);
}

// A key the component would create when missing holds no values, so refusing to create it
// leads its lookups to the same answer as creating it would.
bool DryRunPlatform::CreateRegistryKey(RegistryRoot, const std::u16string&, std::uint32_t,
                                       RegistryKey&) {
    return false;
}

RegistryQueryStatus DryRunPlatform::QueryRegistryValue(RegistryKey key, const std::u16string& name,
                                                       std::uint32_t capacityBytes,
                                                       RegistryValue& value) {
    return target.QueryRegistryValue(key, name, capacityBytes, value);
}

void DryRunPlatform::CloseRegistryKey(RegistryKey key) {
    target.CloseRegistryKey(key);
}

ModuleHandle DryRunPlatform::FindLoadedModule(const std::u16string& fileName) {
    return target.FindLoadedModule(fileName);
}

// No library is loaded: the reporter is never to be reached from a dry run.
ModuleHandle DryRunPlatform::LoadModule(const std::u16string&) {
    return nullptr;
}

void* DryRunPlatform::FindSymbol(ModuleHandle module, const char* name) {
    return target.FindSymbol(module, name);
}

CalendarFields DryRunPlatform::LocalTime() {
    return target.LocalTime();
}

std::int64_t DryRunPlatform::UtcSeconds() {
    return clock.has_value() ? *clock : target.UtcSeconds();
}

std::int64_t DryRunPlatform::LocalTimeToSeconds(const BrokenDownTime& time) {
    return target.LocalTimeToSeconds(time);
}

std::uint32_t DryRunPlatform::CurrentThreadId() {
    return target.CurrentThreadId();
}

bool DryRunPlatform::MultiByteToUtf16(CodePage codePage, std::string_view bytes,
                                      std::u16string& text) {
    return target.MultiByteToUtf16(codePage, bytes, text);
}

bool DryRunPlatform::Utf16ToUtf8(std::u16string_view text, std::string& bytes) {
    return target.Utf16ToUtf8(text, bytes);
}

DryRun::DryRun()
    : dryRunPlatform(CurrentPlatform()), scope(dryRunPlatform), previousLogEnabled(logEnabled) {
    logEnabled = 0;
}

DryRun::~DryRun() {
    logEnabled = previousLogEnabled;
}

}  // namespace lumenpyx::authoring
