// An in-memory double of the whole platform: files, registry, process facts, modules, clock,
// threads and text conversion, each settable by a test and observable afterwards.
//
// Paths match without regard to ASCII case, "/" and "\" are the same separator, and a final
// separator is ignored. A path whose parent has no separator in it (a drive such as "C:") has
// an existing parent. Registry key and value names match without regard to ASCII case.
// All operations are safe to call from several threads.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace lumenpyx::testing {

class MemoryPlatform : public platform::Platform {
  public:
    struct RegistryRequest {
        bool create = false;  // CreateRegistryKey rather than OpenRegistryKey
        platform::RegistryRoot root = platform::RegistryRoot::currentUser;
        std::u16string subKey;
        std::uint32_t access = 0;
    };

    struct ModuleRequest {
        bool load = false;  // LoadModule rather than FindLoadedModule
        std::u16string name;
    };

    MemoryPlatform();
    ~MemoryPlatform() override;

    // --- Files, as a test sets them up. Parent directories are created as needed; the
    // last-write time is the clock's time unless set.
    void AddFile(const std::u16string& path, std::string bytes);
    void AddDirectory(const std::u16string& path);
    // Removes the file, or the directory with everything in it.
    void RemoveEntry(const std::u16string& path);
    // Empty when no file is at the path (or a directory is).
    std::optional<std::string> FileBytes(const std::u16string& path) const;
    bool DirectoryExists(const std::u16string& path) const;
    // The time FindFile tells; empty makes the conversion fail.
    void SetLastWriteUtc(const std::u16string& path,
                         std::optional<platform::CalendarFields> lastWriteUtc);
    // The size FindFile and ReadWholeFile see, instead of the length of the bytes.
    void SetReportedSize(const std::u16string& path, std::uint64_t size);
    // A read-only file cannot be replaced or appended to; it can be read.
    void SetReadOnly(const std::u16string& path, bool readOnly);
    // A locked file (held open by someone else) cannot be opened at all.
    void SetLocked(const std::u16string& path, bool locked);
    // LockFile of the path answers timedOut at once, as if another process held it.
    void HoldLockElsewhere(const std::u16string& path);
    // Every other LockFile is granted, with or without the file's folder; the lock file itself
    // is not made an entry. Locks granted and not released yet:
    std::size_t HeldLockCount() const;
    // The paths and waits LockFile was called with, in order.
    std::vector<std::pair<std::u16string, std::uint32_t>> LockRequests() const;
    // A replacement that writes more than this many bytes fails at the write step with
    // ERROR_DISK_FULL and leaves the file as it was; empty (the default) sets no limit.
    void SetReplacementWriteLimit(std::optional<std::size_t> bytes);
    // The paths FlushFolder was called with, in order.
    std::vector<std::u16string> FolderFlushRequests() const;
    // RemoveStaleTemporaryFiles takes every process as ended, so it removes every entry beside
    // the path with a temporary name of it. The paths it was called with, in order:
    std::vector<std::u16string> StaleRemovalRequests() const;

    // --- Registry. Keys are created with their parents as needed.
    void AddRegistryKey(platform::RegistryRoot root, const std::u16string& subKey);
    bool RegistryKeyExists(platform::RegistryRoot root, const std::u16string& subKey) const;
    void SetRegistryValue(platform::RegistryRoot root, const std::u16string& subKey,
                          const std::u16string& name, std::uint32_t type, std::string data);
    // REG_SZ (or another string type) with its terminating NUL, as the system stores it.
    void SetRegistryString(platform::RegistryRoot root, const std::u16string& subKey,
                           const std::u16string& name, const std::u16string& text,
                           std::uint32_t type = platform::registry_type::string);
    void SetRegistryDword(platform::RegistryRoot root, const std::u16string& subKey,
                          const std::u16string& name, std::uint32_t value);
    // Open and create of this key fail when they ask for any of these rights (the specific
    // bits, 0xFFFF; e.g. registry_access::write refuses writers, read refuses readers).
    void RefuseRegistryAccess(platform::RegistryRoot root, const std::u16string& subKey,
                              std::uint32_t access);
    // CreateRegistryKey cannot create this key when it is missing.
    void RefuseRegistryCreate(platform::RegistryRoot root, const std::u16string& subKey);
    std::vector<RegistryRequest> RegistryRequests() const;
    // Keys opened or created and not closed yet.
    std::size_t OpenRegistryKeyCount() const;

    // --- The process.
    void SetExecutablePath(const std::u16string& path);
    // Forces the length ExecutablePath answers (0 for a failure, 260 for a cut path); the path
    // handed out is still cut to 259 units when it is longer.
    void ForceExecutablePathAnswer(std::optional<std::uint32_t> answer);
    // Empty: the shell has no such folder.
    void SetRoamingAppDataFolder(std::optional<std::u16string> folder);

    // --- Modules. Each call of FindLoadedModule and LoadModule is recorded.
    using Symbols = std::map<std::string, void*>;
    // A module already in the process, found by its file name (the text after the last
    // separator).
    platform::ModuleHandle AddLoadedModule(const std::u16string& fileName, Symbols symbols);
    // A module LoadModule loads from exactly this path; once loaded it is found by file name.
    platform::ModuleHandle AddLoadableModule(const std::u16string& path, Symbols symbols);
    std::vector<ModuleRequest> ModuleRequests() const;

    // --- Time and threads.
    void SetUtcSeconds(std::int64_t seconds);
    // Answers of the next UtcSeconds calls, in order; after them the set time holds again.
    void QueueUtcSeconds(const std::vector<std::int64_t>& seconds);
    // LocalTime answers this; when unset it derives the fields from the clock and the offset.
    void SetLocalTime(std::optional<platform::CalendarFields> localTime);
    // Local time minus UTC; there is no daylight saving.
    void SetUtcOffsetSeconds(std::int64_t offset);
    // CurrentThreadId answers this; when unset each thread gets its own id, from 1000 up.
    void SetThreadId(std::optional<std::uint32_t> threadId);

    // --- Text conversion: the real converters unless refused.
    void RefuseTextConversion(bool refuse);

    // The calendar fields of seconds since 1970 (UTC), with day of week; helper for tests.
    static platform::CalendarFields CalendarFieldsOf(std::int64_t seconds);

    // --- Platform.
    platform::ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                           std::string& bytes) override;
    platform::ReplaceFileResult ReplaceFile(const std::u16string& path,
                                            std::string_view bytes) override;
    platform::ReplaceFileResult ReplaceFileFrom(const std::u16string& path,
                                                const platform::ByteSource& bytes,
                                                platform::RenameDurability durability) override;
    void FlushFolder(const std::u16string& path) override;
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
    class MemoryAppendFile;
    class MemoryFileLock;

    struct Entry {
        bool directory = false;
        std::string bytes;
        std::optional<std::uint64_t> reportedSize;
        std::optional<platform::CalendarFields> lastWriteUtc;
        bool readOnly = false;
        bool locked = false;
    };

    struct RegistryKeyEntry {
        std::map<std::u16string, platform::RegistryValue> values;  // by folded name
    };

    struct Module {
        std::u16string path;
        std::u16string fileName;
        Symbols symbols;
        bool loaded = false;
    };

    Entry* FindEntry(const std::u16string& key);
    const Entry* FindEntry(const std::u16string& key) const;
    bool ParentExists(const std::u16string& key) const;
    void CreateParents(const std::u16string& key);
    Entry& EntryOrThrow(const std::u16string& path);
    static std::u16string RegistryKeyName(platform::RegistryRoot root,
                                          const std::u16string& subKey);
    bool CreateKeyLocked(const std::u16string& keyName, bool mayCreate);
    std::optional<platform::RegistryKey> OpenKeyLocked(const RegistryRequest& request);
    void AppendBytes(const std::u16string& key, std::string_view bytes);

    mutable std::mutex mutex;
    std::map<std::u16string, Entry> entries;      // by folded path
    std::set<std::u16string> locksHeldElsewhere;  // by folded path
    std::size_t heldLockCount = 0;
    std::vector<std::pair<std::u16string, std::uint32_t>> lockRequests;
    std::vector<std::u16string> staleRemovalRequests;
    std::optional<std::size_t> replacementWriteLimit;
    std::vector<std::u16string> folderFlushRequests;
    std::map<std::u16string, RegistryKeyEntry> registryKeys;  // by folded "root\key"
    std::map<std::u16string, std::uint32_t> refusedAccess;    // by folded "root\key"
    std::set<std::u16string> refusedCreates;
    std::map<platform::RegistryKey, std::u16string> openKeys;
    platform::RegistryKey nextKeyHandle = 0x1000;
    std::vector<RegistryRequest> registryRequests;
    std::u16string executablePath = u"C:\\Program Files\\Host\\host.exe";
    std::optional<std::uint32_t> forcedExecutablePathAnswer;
    std::optional<std::u16string> roamingAppDataFolder = u"C:\\Users\\user\\AppData\\Roaming";
    std::deque<Module> modules;
    std::vector<ModuleRequest> moduleRequests;
    std::int64_t utcSeconds = 1700000000;
    std::deque<std::int64_t> queuedUtcSeconds;
    std::optional<platform::CalendarFields> localTime;
    std::int64_t utcOffsetSeconds = 0;
    std::optional<std::uint32_t> fixedThreadId;
    std::map<std::thread::id, std::uint32_t> threadIds;
    bool textConversionRefused = false;
};

}  // namespace lumenpyx::testing
