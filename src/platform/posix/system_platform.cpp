// The POSIX backend: each operation is the function of its concept's unit.
#include "platform/platform.h"
#include "platform/posix/files.h"
#include "platform/posix/modules.h"
#include "platform/posix/process.h"
#include "platform/posix/registry.h"
#include "platform/posix/text.h"
#include "platform/posix/time.h"

namespace lumenpyx::platform {
namespace {

class PosixPlatform : public Platform {
  public:
    ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                 std::string& bytes) override {
        return posix::ReadWholeFile(path, sizeLimit, bytes);
    }
    bool ReplaceFile(const std::u16string& path, std::string_view bytes) override {
        return posix::ReplaceFile(path, bytes);
    }
    std::optional<FileAttributes> QueryAttributes(const std::u16string& path) override {
        return posix::QueryAttributes(path);
    }
    std::optional<FoundFile> FindFile(const std::u16string& path) override {
        return posix::FindFile(path);
    }
    bool CreateDirectory(const std::u16string& path) override {
        return posix::CreateDirectory(path);
    }
    std::unique_ptr<AppendFile> OpenAppendFile(const std::u16string& path, bool truncate) override {
        return posix::OpenAppendFile(path, truncate);
    }
    std::uint32_t ExecutablePath(std::u16string& path) override {
        return posix::ExecutablePath(path);
    }
    bool RoamingAppDataFolder(std::u16string& folder) override {
        return posix::RoamingAppDataFolder(folder);
    }
    bool OpenRegistryKey(RegistryRoot root, const std::u16string& subKey, std::uint32_t access,
                         RegistryKey& key) override {
        return posix::OpenRegistryKey(root, subKey, access, key);
    }
    bool CreateRegistryKey(RegistryRoot root, const std::u16string& subKey, std::uint32_t access,
                           RegistryKey& key) override {
        return posix::CreateRegistryKey(root, subKey, access, key);
    }
    RegistryQueryStatus QueryRegistryValue(RegistryKey key, const std::u16string& name,
                                           std::uint32_t capacityBytes,
                                           RegistryValue& value) override {
        return posix::QueryRegistryValue(key, name, capacityBytes, value);
    }
    void CloseRegistryKey(RegistryKey key) override { posix::CloseRegistryKey(key); }
    ModuleHandle FindLoadedModule(const std::u16string& fileName) override {
        return posix::FindLoadedModule(fileName);
    }
    ModuleHandle LoadModule(const std::u16string& path) override { return posix::LoadModule(path); }
    void* FindSymbol(ModuleHandle module, const char* name) override {
        return posix::FindSymbol(module, name);
    }
    CalendarFields LocalTime() override { return posix::LocalTime(); }
    std::int64_t UtcSeconds() override { return posix::UtcSeconds(); }
    std::int64_t LocalTimeToSeconds(const BrokenDownTime& time) override {
        return posix::LocalTimeToSeconds(time);
    }
    std::uint32_t CurrentThreadId() override { return posix::CurrentThreadId(); }
    bool MultiByteToUtf16(CodePage codePage, std::string_view bytes,
                          std::u16string& text) override {
        return posix::MultiByteToUtf16(codePage, bytes, text);
    }
    bool Utf16ToUtf8(std::u16string_view text, std::string& bytes) override {
        return posix::Utf16ToUtf8(text, bytes);
    }
};

}  // namespace

Platform& SystemPlatform() {
    static PosixPlatform platform;
    return platform;
}

}  // namespace lumenpyx::platform
