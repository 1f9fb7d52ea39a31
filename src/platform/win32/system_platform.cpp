// The Win32 backend object. It includes no system header, so the Win32 macros that share names
// with the interface's operations (CreateDirectory, ReplaceFile) cannot rename them here.
#include "platform/platform.h"
#include "platform/win32/files.h"
#include "platform/win32/modules.h"
#include "platform/win32/process.h"
#include "platform/win32/registry.h"
#include "platform/win32/text.h"
#include "platform/win32/time.h"

namespace lumenpyx::platform {
namespace {

class Win32Platform final : public Platform {
  public:
    ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                 std::string& bytes) override {
        return win32::ReadWholeFile(path, sizeLimit, bytes);
    }
    bool ReplaceFile(const std::u16string& path, std::string_view bytes) override {
        return win32::ReplaceFileContents(path, bytes);
    }
    std::optional<FileAttributes> QueryAttributes(const std::u16string& path) override {
        return win32::QueryAttributes(path);
    }
    std::optional<FoundFile> FindFile(const std::u16string& path) override {
        return win32::FindFile(path);
    }
    bool CreateDirectory(const std::u16string& path) override { return win32::MakeDirectory(path); }
    std::unique_ptr<AppendFile> OpenAppendFile(const std::u16string& path, bool truncate) override {
        return win32::OpenAppendFile(path, truncate);
    }

    std::uint32_t ExecutablePath(std::u16string& path) override {
        return win32::ExecutablePath(path);
    }
    bool RoamingAppDataFolder(std::u16string& folder) override {
        return win32::RoamingAppDataFolder(folder);
    }

    bool OpenRegistryKey(RegistryRoot root, const std::u16string& subKey, std::uint32_t access,
                         RegistryKey& key) override {
        return win32::OpenRegistryKey(root, subKey, access, key);
    }
    bool CreateRegistryKey(RegistryRoot root, const std::u16string& subKey, std::uint32_t access,
                           RegistryKey& key) override {
        return win32::CreateRegistryKey(root, subKey, access, key);
    }
    RegistryQueryStatus QueryRegistryValue(RegistryKey key, const std::u16string& name,
                                           std::uint32_t capacityBytes,
                                           RegistryValue& value) override {
        return win32::QueryRegistryValue(key, name, capacityBytes, value);
    }
    void CloseRegistryKey(RegistryKey key) override { win32::CloseRegistryKey(key); }

    ModuleHandle FindLoadedModule(const std::u16string& fileName) override {
        return win32::FindLoadedModule(fileName);
    }
    ModuleHandle LoadModule(const std::u16string& path) override { return win32::LoadModule(path); }
    void* FindSymbol(ModuleHandle module, const char* name) override {
        return win32::FindSymbol(module, name);
    }

    CalendarFields LocalTime() override { return win32::LocalTime(); }
    std::int64_t UtcSeconds() override { return win32::UtcSeconds(); }
    std::int64_t LocalTimeToSeconds(const BrokenDownTime& time) override {
        return win32::LocalTimeToSeconds(time);
    }
    std::uint32_t CurrentThreadId() override { return win32::CurrentThreadId(); }

    bool MultiByteToUtf16(CodePage codePage, std::string_view bytes,
                          std::u16string& text) override {
        return win32::MultiByteToUtf16(codePage, bytes, text);
    }
    bool Utf16ToUtf8(std::u16string_view text, std::string& bytes) override {
        return win32::Utf16ToUtf8(text, bytes);
    }
};

}  // namespace

// Built on first use, so other objects' static initialisers may call it; destroyed at unload
// after everything that first used it later.
Platform& SystemPlatform() {
    static Win32Platform backend;
    return backend;
}

}  // namespace lumenpyx::platform
