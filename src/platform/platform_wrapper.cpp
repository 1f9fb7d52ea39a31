/*
 * Passes each operation defined here straight to the target platform and hands its answer back
 * unchanged, with no caching, locking or error handling in between. The target is held by
 * reference, so it must outlive the wrapper, and exceptions it throws reach the caller.
 * ReadRegistryValue has no override here, so it runs the base class's default, which the interface
 * describes as an open, a query and a close.
 */
#include "platform/platform_wrapper.h"

namespace lumenpyx::platform {

ReadFileStatus PlatformWrapper::ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                              std::string& bytes) {
    return target.ReadWholeFile(path, sizeLimit, bytes);
}

// There is no durability argument to pass on, so a leftToCaller given to ReplaceFileFrom does not
// reach the target by this route.
ReplaceFileResult PlatformWrapper::ReplaceFile(const std::u16string& path, std::string_view bytes) {
    return target.ReplaceFile(path, bytes);
}

std::optional<FileAttributes> PlatformWrapper::QueryAttributes(const std::u16string& path) {
    return target.QueryAttributes(path);
}

std::optional<FoundFile> PlatformWrapper::FindFile(const std::u16string& path) {
    return target.FindFile(path);
}

bool PlatformWrapper::CreateDirectory(const std::u16string& path) {
    return target.CreateDirectory(path);
}

// The caller gets the target's own file object: later writes and flushes bypass this wrapper, so a
// variant that watches them must wrap the object returned.
std::unique_ptr<AppendFile> PlatformWrapper::OpenAppendFile(const std::u16string& path,
                                                            bool truncate) {
    return target.OpenAppendFile(path, truncate);
}

// The lock in the answer is the target's, and destroying it releases it without another call
// through here.
FileLockAnswer PlatformWrapper::LockFile(const std::u16string& path,
                                         std::uint32_t waitMilliseconds) {
    return target.LockFile(path, waitMilliseconds);
}

std::size_t PlatformWrapper::RemoveStaleTemporaryFiles(const std::u16string& path) {
    return target.RemoveStaleTemporaryFiles(path);
}

void PlatformWrapper::FlushFolder(const std::u16string& path) {
    target.FlushFolder(path);
}

// A variant that changes the path must keep the length in step: a cut path answers 260 while the
// string holds 259 units.
std::uint32_t PlatformWrapper::ExecutablePath(std::u16string& path) {
    return target.ExecutablePath(path);
}

std::optional<std::u16string> PlatformWrapper::RoamingAppDataFolder() {
    return target.RoamingAppDataFolder();
}

// The key belongs to the target. A variant that answers keys of its own must also override the
// query and the close, or the target receives a key it never opened.
std::optional<RegistryKey> PlatformWrapper::OpenRegistryKey(RegistryRoot root,
                                                            const std::u16string& subKey,
                                                            std::uint32_t access) {
    return target.OpenRegistryKey(root, subKey, access);
}

std::optional<RegistryKey> PlatformWrapper::CreateRegistryKey(RegistryRoot root,
                                                              const std::u16string& subKey,
                                                              std::uint32_t access) {
    return target.CreateRegistryKey(root, subKey, access);
}

RegistryQueryStatus PlatformWrapper::QueryRegistryValue(RegistryKey key, const std::u16string& name,
                                                        std::uint32_t capacityBytes,
                                                        RegistryValue& value) {
    return target.QueryRegistryValue(key, name, capacityBytes, value);
}

void PlatformWrapper::CloseRegistryKey(RegistryKey key) {
    target.CloseRegistryKey(key);
}

ModuleHandle PlatformWrapper::FindLoadedModule(const std::u16string& fileName) {
    return target.FindLoadedModule(fileName);
}

ModuleHandle PlatformWrapper::LoadModule(const std::u16string& path) {
    return target.LoadModule(path);
}

// The handle goes to the target as it is, so it must be one the target understands.
void* PlatformWrapper::FindSymbol(ModuleHandle module, const char* name) {
    return target.FindSymbol(module, name);
}

CalendarFields PlatformWrapper::LocalTime() {
    return target.LocalTime();
}

// Forwarded separately from LocalTime, so a variant that fakes one clock leaves the other real
// unless it overrides both.
std::int64_t PlatformWrapper::UtcSeconds() {
    return target.UtcSeconds();
}

std::int64_t PlatformWrapper::LocalTimeToSeconds(const BrokenDownTime& time) {
    return target.LocalTimeToSeconds(time);
}

// The call stays on the caller's thread, so the id is the caller's.
std::uint32_t PlatformWrapper::CurrentThreadId() {
    return target.CurrentThreadId();
}

std::optional<std::u16string> PlatformWrapper::MultiByteToUtf16(CodePage codePage,
                                                                std::string_view bytes) {
    return target.MultiByteToUtf16(codePage, bytes);
}

std::optional<std::string> PlatformWrapper::Utf16ToUtf8(std::u16string_view text) {
    return target.Utf16ToUtf8(text);
}

}  // namespace lumenpyx::platform
