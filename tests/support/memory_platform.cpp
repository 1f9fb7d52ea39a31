/*
 * Answers platform calls from tables in memory: files and folders, locks, registry keys, modules,
 * clocks and text conversion. A test fills the tables through the setters, runs code against the
 * platform calls and then reads back the contents or the recorded requests. Paths and names are
 * folded before a lookup, so spellings that differ in case or separator meet at one entry. One
 * std::mutex guards the shared state; it is not recursive, so a method holding it may call only
 * helpers that do not lock it themselves.
 */
#include "support/memory_platform.h"

#include <iterator>
#include <stdexcept>
#include <utility>

#include "platform/executable_path.h"
#include "platform/temporary_file_name.h"
#include "platform/text_conversion.h"

namespace lumenpyx::testing {

using platform::CalendarFields;
using platform::ReadFileStatus;
using platform::RegistryQueryStatus;
using platform::RegistryRoot;

namespace {

constexpr std::int64_t secondsPerDay = 86400;
// The largest answer of the Windows runtime's conversion (3001-01-01 07:59:59 UTC).
constexpr std::int64_t latestConvertibleSeconds = 32535244799;
// The Windows error codes a refused replacement answers.
constexpr std::uint32_t pathNotFound = 3;       // ERROR_PATH_NOT_FOUND: no folder for the file
constexpr std::uint32_t accessDenied = 5;       // ERROR_ACCESS_DENIED
constexpr std::uint32_t sharingViolation = 32;  // ERROR_SHARING_VIOLATION: held open elsewhere
constexpr std::uint32_t diskFull = 112;         // ERROR_DISK_FULL

// Registry value names and module names are compared through this fold too, not just paths.
std::u16string FoldName(const std::u16string& name) {
    return platform::FoldAsciiCase(name);
}

// The lookup key of a path: case folded, one kind of separator, no final separator.
std::u16string FoldPath(const std::u16string& path) {
    // "a/b/" and "a\b" give the same key. A path made of separators alone gives an empty key,
    // which RegistryKeyName takes as the root itself.
    std::u16string folded = FoldName(path);
    for (char16_t& unit : folded) {
        if (unit == u'/') {
            unit = u'\\';
        }
    }
    while (!folded.empty() && folded.back() == u'\\') {
        folded.pop_back();
    }
    return folded;
}

// Expects a folded key, so it looks for the backslash only. The parent of "c:\a" is "c:", and the
// parent of "c:" is empty, which is what ends the climb in CreateKeyLocked.
std::u16string ParentOf(const std::u16string& key) {
    const std::size_t separator = key.rfind(u'\\');
    return separator == std::u16string::npos ? std::u16string() : key.substr(0, separator);
}

// Takes raw paths as well as folded keys, hence both separators. Text without a separator is
// returned whole.
std::u16string FileNameOf(const std::u16string& path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12).
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Years are counted from March, so a leap day falls at the end of its year and needs no
    // special case; January and February therefore belong to the year before. For 1970-01-01 this
    // gives year 1969, era 4, year 369 of the era and day 306 of the year, and the sum 584388 +
    // 135080 - 719468 is 0.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so a negative year is first moved down by 399: year -1
    // becomes -400 / 400, era -1.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // From March on, month lengths repeat in groups of five months with 153 days, and the rounding
    // spreads them: month index 0 starts at day 0, index 1 at 155 / 5 = 31 and index 2 at 308 / 5
    // = 61.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + dayOfEra - 719468;
}

// Rounds toward minus infinity, where plain division rounds toward zero. Second -1 divided by
// 86400 gives day -1, not day 0, so moments before 1970 land on the right day.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The bytes of a replacement as they come, up to a limit of the disk's room.
class LimitedBytes final : public platform::ByteSink {
  public:
    explicit LimitedBytes(std::optional<std::size_t> writeLimit) : limit(writeLimit) {}

    bool Take(std::string_view piece) override {
        // A piece that would pass the limit is refused whole, so no part of it is kept. With a
        // limit of 10 and 6 bytes held, a piece of 4 is taken and one of 5 is refused. The flag
        // lets ReplaceFileFrom tell a full disk from a source that stopped by itself.
        if (limit.has_value() && bytes.size() + piece.size() > *limit) {
            refused = true;
            return false;
        }
        bytes.append(piece);
        return true;
    }

    std::string bytes;
    bool refused = false;

  private:
    std::optional<std::size_t> limit;
};

}  // namespace

// Writes into the entry of its path; the bytes are there for FileBytes at once.
class MemoryPlatform::MemoryAppendFile : public platform::AppendFile {
  public:
    MemoryAppendFile(MemoryPlatform& memoryPlatform, std::u16string fileKey)
        : owner(memoryPlatform), key(std::move(fileKey)) {}

    bool Write(std::string_view bytes) override {
        // The entry is looked up by key at each write, not held by pointer. If it was removed
        // after opening, the write makes it anew.
        owner.AppendBytes(key, bytes);
        return true;
    }
    bool Flush() override { return true; }

  private:
    // A reference, so the platform must outlive the files it hands out.
    MemoryPlatform& owner;
    std::u16string key;
};

// LockFile raises the count and the destructor lowers it. The destructor takes the platform's
// mutex, so a lock must not be destroyed by code that holds that mutex.
class MemoryPlatform::MemoryFileLock : public platform::FileLock {
  public:
    explicit MemoryFileLock(MemoryPlatform& memoryPlatform) : owner(memoryPlatform) {}
    ~MemoryFileLock() override {
        std::lock_guard<std::mutex> guard(owner.mutex);
        --owner.heldLockCount;
    }

  private:
    MemoryPlatform& owner;
};

MemoryPlatform::MemoryPlatform() = default;
MemoryPlatform::~MemoryPlatform() = default;

// Looks up a folded key without adding an entry, unlike the index operator. The caller holds the
// mutex for as long as it uses the pointer.
MemoryPlatform::Entry* MemoryPlatform::FindEntry(const std::u16string& key) {
    const auto found = entries.find(key);
    return found == entries.end() ? nullptr : &found->second;
}

const MemoryPlatform::Entry* MemoryPlatform::FindEntry(const std::u16string& key) const {
    const auto found = entries.find(key);
    return found == entries.end() ? nullptr : &found->second;
}

bool MemoryPlatform::ParentExists(const std::u16string& key) const {
    const std::u16string parent = ParentOf(key);
    // A parent without a separator, such as the drive "c:", counts as present without an entry. So
    // "c:\f" passes at once, while "c:\a\f" needs a folder entry at "c:\a".
    if (parent.find(u'\\') == std::u16string::npos) {
        return true;
    }
    const Entry* entry = FindEntry(parent);
    return entry != nullptr && entry->directory;
}

void MemoryPlatform::CreateParents(const std::u16string& key) {
    std::u16string parent = ParentOf(key);
    // Stops before the drive, matching what ParentExists takes for granted. For "c:\a\b\f" it
    // makes "c:\a\b" and then "c:\a".
    while (parent.find(u'\\') != std::u16string::npos) {
        Entry& entry = entries[parent];
        entry.directory = true;
        parent = ParentOf(parent);
    }
}

// A setter aimed at a path that was never added fails loudly here instead of quietly making an
// entry.
MemoryPlatform::Entry& MemoryPlatform::EntryOrThrow(const std::u16string& path) {
    Entry* entry = FindEntry(FoldPath(path));
    if (entry == nullptr) {
        throw std::invalid_argument("MemoryPlatform: no entry at the path");
    }
    return *entry;
}

void MemoryPlatform::AddFile(const std::u16string& path, std::string bytes) {
    std::lock_guard<std::mutex> guard(mutex);
    const std::u16string key = FoldPath(path);
    CreateParents(key);
    Entry& entry = entries[key];
    // Adding over an existing path starts from a blank entry, dropping any read-only mark, lock or
    // reported size. Those setters therefore have to come after AddFile.
    entry = Entry{};
    entry.bytes = std::move(bytes);
    entry.lastWriteUtc = CalendarFieldsOf(utcSeconds);
}

void MemoryPlatform::AddDirectory(const std::u16string& path) {
    std::lock_guard<std::mutex> guard(mutex);
    const std::u16string key = FoldPath(path);
    CreateParents(key);
    Entry& entry = entries[key];
    entry = Entry{};
    entry.directory = true;
    entry.lastWriteUtc = CalendarFieldsOf(utcSeconds);
}

void MemoryPlatform::RemoveEntry(const std::u16string& path) {
    std::lock_guard<std::mutex> guard(mutex);
    const std::u16string key = FoldPath(path);
    // Removes the entry and whatever lies below it. Keys that share the prefix stand together in
    // the ordered map, but not all of them are inside: for "c:\a", the key "c:\a.txt" sorts before
    // "c:\a\f". The loop must therefore step over keys that do not belong and cannot stop at the
    // first one.
    for (auto entry = entries.lower_bound(key);
         entry != entries.end() && entry->first.compare(0, key.size(), key) == 0;) {
        const bool inside = entry->first.size() == key.size() || entry->first[key.size()] == u'\\';
        entry = inside ? entries.erase(entry) : std::next(entry);
    }
}

std::optional<std::string> MemoryPlatform::FileBytes(const std::u16string& path) const {
    std::lock_guard<std::mutex> guard(mutex);
    const Entry* entry = FindEntry(FoldPath(path));
    // A lock or a reported size has no effect here, so a test can see the stored bytes even when
    // ReadWholeFile would refuse them.
    if (entry == nullptr || entry->directory) {
        return std::nullopt;
    }
    return entry->bytes;
}

bool MemoryPlatform::DirectoryExists(const std::u16string& path) const {
    std::lock_guard<std::mutex> guard(mutex);
    const Entry* entry = FindEntry(FoldPath(path));
    return entry != nullptr && entry->directory;
}

void MemoryPlatform::SetLastWriteUtc(const std::u16string& path,
                                     std::optional<CalendarFields> lastWriteUtc) {
    std::lock_guard<std::mutex> guard(mutex);
    EntryOrThrow(path).lastWriteUtc = lastWriteUtc;
}

void MemoryPlatform::SetReportedSize(const std::u16string& path, std::uint64_t size) {
    std::lock_guard<std::mutex> guard(mutex);
    // Makes the file claim a size other than that of its bytes, so ReadWholeFile can be brought to
    // tooLarge or readFailed without a large file. The next append drops the claim.
    EntryOrThrow(path).reportedSize = size;
}

void MemoryPlatform::SetReadOnly(const std::u16string& path, bool readOnly) {
    std::lock_guard<std::mutex> guard(mutex);
    EntryOrThrow(path).readOnly = readOnly;
}

void MemoryPlatform::SetLocked(const std::u16string& path, bool locked) {
    std::lock_guard<std::mutex> guard(mutex);
    EntryOrThrow(path).locked = locked;
}

void MemoryPlatform::HoldLockElsewhere(const std::u16string& path) {
    std::lock_guard<std::mutex> guard(mutex);
    // The path needs no entry; from here on LockFile answers timedOut for it.
    locksHeldElsewhere.insert(FoldPath(path));
}

std::size_t MemoryPlatform::HeldLockCount() const {
    std::lock_guard<std::mutex> guard(mutex);
    return heldLockCount;
}

std::vector<std::pair<std::u16string, std::uint32_t>> MemoryPlatform::LockRequests() const {
    std::lock_guard<std::mutex> guard(mutex);
    return lockRequests;
}

void MemoryPlatform::SetReplacementWriteLimit(std::optional<std::size_t> bytes) {
    std::lock_guard<std::mutex> guard(mutex);
    replacementWriteLimit = bytes;
}

std::vector<std::u16string> MemoryPlatform::FolderFlushRequests() const {
    std::lock_guard<std::mutex> guard(mutex);
    return folderFlushRequests;
}

std::vector<std::u16string> MemoryPlatform::StaleRemovalRequests() const {
    std::lock_guard<std::mutex> guard(mutex);
    return staleRemovalRequests;
}

// Joins root and subkey into one key of a flat table, so ParentOf can climb it like a path. An
// empty subkey names the root itself, without a separator.
std::u16string MemoryPlatform::RegistryKeyName(RegistryRoot root, const std::u16string& subKey) {
    std::u16string name = root == RegistryRoot::currentUser ? u"hkcu" : u"hklm";
    const std::u16string folded = FoldPath(subKey);
    if (!folded.empty()) {
        name += u'\\';
        name += folded;
    }
    return name;
}

// Answers whether the key exists when the call ends. Without mayCreate it only tests; an existing
// key gives true either way. The caller holds the mutex.
bool MemoryPlatform::CreateKeyLocked(const std::u16string& keyName, bool mayCreate) {
    if (registryKeys.count(keyName) != 0) {
        return true;
    }
    if (!mayCreate) {
        return false;
    }
    std::u16string name = keyName;
    // Missing ancestors are added as well: creating "hkcu\a\b" also adds "hkcu\a" and "hkcu".
    while (!name.empty()) {
        if (registryKeys.count(name) == 0) {
            registryKeys[name];
        }
        name = ParentOf(name);
    }
    return true;
}

void MemoryPlatform::AddRegistryKey(RegistryRoot root, const std::u16string& subKey) {
    std::lock_guard<std::mutex> guard(mutex);
    CreateKeyLocked(RegistryKeyName(root, subKey), true);
}

bool MemoryPlatform::RegistryKeyExists(RegistryRoot root, const std::u16string& subKey) const {
    std::lock_guard<std::mutex> guard(mutex);
    return registryKeys.count(RegistryKeyName(root, subKey)) != 0;
}

void MemoryPlatform::SetRegistryValue(RegistryRoot root, const std::u16string& subKey,
                                      const std::u16string& name, std::uint32_t type,
                                      std::string data) {
    std::lock_guard<std::mutex> guard(mutex);
    const std::u16string keyName = RegistryKeyName(root, subKey);
    // The key and its ancestors come into being with the value. Setting a name again, even in
    // other case, overwrites the stored value.
    CreateKeyLocked(keyName, true);
    platform::RegistryValue& value = registryKeys[keyName].values[FoldName(name)];
    value.type = type;
    value.size = static_cast<std::uint32_t>(data.size());
    value.data = std::move(data);
}

void MemoryPlatform::SetRegistryString(RegistryRoot root, const std::u16string& subKey,
                                       const std::u16string& name, const std::u16string& text,
                                       std::uint32_t type) {
    std::string data;
    // The terminating zero is part of the data, as in registry strings, and each unit is stored
    // low byte first. "ab" becomes the six bytes 61 00 62 00 00 00, and the value's size is 6. The
    // mutex is left to SetRegistryValue, which takes it.
    for (const char16_t unit : text + u'\0') {
        data.push_back(static_cast<char>(unit & 0xFF));
        data.push_back(static_cast<char>(unit >> 8));
    }
    SetRegistryValue(root, subKey, name, type, std::move(data));
}

void MemoryPlatform::SetRegistryDword(RegistryRoot root, const std::u16string& subKey,
                                      const std::u16string& name, std::uint32_t value) {
    std::string data;
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
        data.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    SetRegistryValue(root, subKey, name, platform::registry_type::dword, std::move(data));
}

void MemoryPlatform::RefuseRegistryAccess(RegistryRoot root, const std::u16string& subKey,
                                          std::uint32_t access) {
    std::lock_guard<std::mutex> guard(mutex);
    // Refusals add up: refusing 0x1 and later 0x2 leaves both refused. The low 16 bits of a
    // Windows access mask hold the rights specific to the kind of object; higher bits are dropped
    // here and in OpenKeyLocked.
    refusedAccess[RegistryKeyName(root, subKey)] |= access & 0xFFFF;
}

void MemoryPlatform::RefuseRegistryCreate(RegistryRoot root, const std::u16string& subKey) {
    std::lock_guard<std::mutex> guard(mutex);
    // Remembered apart from the keys, so the key itself stays missing.
    refusedCreates.insert(RegistryKeyName(root, subKey));
}

std::vector<MemoryPlatform::RegistryRequest> MemoryPlatform::RegistryRequests() const {
    std::lock_guard<std::mutex> guard(mutex);
    return registryRequests;
}

std::size_t MemoryPlatform::OpenRegistryKeyCount() const {
    std::lock_guard<std::mutex> guard(mutex);
    return openKeys.size();
}

void MemoryPlatform::SetExecutablePath(const std::u16string& path) {
    std::lock_guard<std::mutex> guard(mutex);
    executablePath = path;
}

void MemoryPlatform::ForceExecutablePathAnswer(std::optional<std::uint32_t> answer) {
    std::lock_guard<std::mutex> guard(mutex);
    forcedExecutablePathAnswer = answer;
}

void MemoryPlatform::SetRoamingAppDataFolder(std::optional<std::u16string> folder) {
    std::lock_guard<std::mutex> guard(mutex);
    roamingAppDataFolder = std::move(folder);
}

platform::ModuleHandle MemoryPlatform::AddLoadedModule(const std::u16string& fileName,
                                                       Symbols symbols) {
    std::lock_guard<std::mutex> guard(mutex);
    modules.push_back(Module{fileName, FileNameOf(fileName), std::move(symbols), true});
    // The handle is the address of the stored element, so modules must be a container whose
    // push_back leaves its elements where they are.
    return &modules.back();
}

platform::ModuleHandle MemoryPlatform::AddLoadableModule(const std::u16string& path,
                                                         Symbols symbols) {
    std::lock_guard<std::mutex> guard(mutex);
    // Marked as not loaded, so FindLoadedModule passes over it until LoadModule has been called
    // with its path.
    modules.push_back(Module{path, FileNameOf(path), std::move(symbols), false});
    return &modules.back();
}

std::vector<MemoryPlatform::ModuleRequest> MemoryPlatform::ModuleRequests() const {
    std::lock_guard<std::mutex> guard(mutex);
    return moduleRequests;
}

void MemoryPlatform::SetUtcSeconds(std::int64_t seconds) {
    std::lock_guard<std::mutex> guard(mutex);
    utcSeconds = seconds;
}

void MemoryPlatform::QueueUtcSeconds(const std::vector<std::int64_t>& seconds) {
    std::lock_guard<std::mutex> guard(mutex);
    // Queued times go to UtcSeconds alone, one for each call. The time stamps put on files read
    // utcSeconds directly and use up none of them.
    queuedUtcSeconds.insert(queuedUtcSeconds.end(), seconds.begin(), seconds.end());
}

void MemoryPlatform::SetLocalTime(std::optional<CalendarFields> fields) {
    std::lock_guard<std::mutex> guard(mutex);
    localTime = fields;
}

void MemoryPlatform::SetUtcOffsetSeconds(std::int64_t offset) {
    std::lock_guard<std::mutex> guard(mutex);
    utcOffsetSeconds = offset;
}

void MemoryPlatform::SetThreadId(std::optional<std::uint32_t> threadId) {
    std::lock_guard<std::mutex> guard(mutex);
    fixedThreadId = threadId;
}

void MemoryPlatform::RefuseTextConversion(bool refuse) {
    std::lock_guard<std::mutex> guard(mutex);
    textConversionRefused = refuse;
}

// The reverse of DaysFromCivil, with the time of day added. It takes no lock, so methods already
// holding the mutex can call it.
CalendarFields MemoryPlatform::CalendarFieldsOf(std::int64_t seconds) {
    // Rounding down keeps the second of the day from 0 to 86399. Second -1 becomes day -1 and
    // second 86399, which is 1969-12-31 23:59:59.
    const std::int64_t days = FloorDivide(seconds, secondsPerDay);
    const std::int64_t secondOfDay = seconds - days * secondsPerDay;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const std::int64_t shifted = days + 719468;
    const std::int64_t era = FloorDivide(shifted, 146097);
    const std::int64_t dayOfEra = shifted - era * 146097;
    // Takes the leap days out before dividing by 365. On the era's last day, 146096, this is
    // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 146000 / 365 = 400, a
    // year past the end.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // The month index counts from March. Day 306 gives 1532 / 153 = 10, which is January, day 306
    // - 306 + 1 = 1, and since the counted year began in March, January and February add one to
    // it.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    CalendarFields fields;
    fields.year = static_cast<std::uint16_t>(year);
    fields.month = static_cast<std::uint16_t>(month);
    fields.day = static_cast<std::uint16_t>(day);
    // 1970-01-01 was a Thursday (4).
    const std::int64_t daysSinceSunday = days + 4;
    // Flooring keeps the weekday from 0 to 6 before 1970 too: day -5 gives -1 + 7 = 6, a Saturday.
    fields.dayOfWeek =
        static_cast<std::uint16_t>(daysSinceSunday - FloorDivide(daysSinceSunday, 7) * 7);
    fields.hour = static_cast<std::uint16_t>(secondOfDay / 3600);
    fields.minute = static_cast<std::uint16_t>(secondOfDay / 60 % 60);
    fields.second = static_cast<std::uint16_t>(secondOfDay % 60);
    return fields;
}

ReadFileStatus MemoryPlatform::ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                             std::string& bytes) {
    std::lock_guard<std::mutex> guard(mutex);
    const Entry* entry = FindEntry(FoldPath(path));
    if (entry == nullptr || entry->directory || entry->locked) {
        return ReadFileStatus::cannotOpen;
    }
    // The claimed size is held against the limit first, then against the real bytes. A file of 10
    // bytes claiming 500 is tooLarge under a limit of 100 and readFailed under 1000. A size equal
    // to the limit passes, and the caller's bytes are changed only on ok.
    const std::uint64_t size = entry->reportedSize.value_or(entry->bytes.size());
    if (size > sizeLimit) {
        return ReadFileStatus::tooLarge;
    }
    if (size != entry->bytes.size()) {
        return ReadFileStatus::readFailed;
    }
    bytes = entry->bytes;
    return ReadFileStatus::ok;
}

platform::ReplaceFileResult MemoryPlatform::ReplaceFile(const std::u16string& path,
                                                        std::string_view bytes) {
    // Takes no lock here, because ReplaceFileFrom takes it and a second locking by the same thread
    // is not allowed.
    return ReplaceFileFrom(path, platform::BytesInOnePiece(bytes),
                           platform::RenameDurability::flushFolder);
}

// Works in three steps: check the target under the lock, collect the source's bytes without it,
// then store them under the lock again. Nothing is stored before the source has delivered
// everything, so a failed replacement leaves the old file as it was. The durability is not looked
// at, and no folder flush is recorded.
platform::ReplaceFileResult MemoryPlatform::ReplaceFileFrom(
    const std::u16string& path, const platform::ByteSource& bytes,
    platform::RenameDurability /*durability*/) {
    const std::u16string key = FoldPath(path);
    std::optional<std::size_t> writeLimit;
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (!ParentExists(key)) {
            return {platform::ReplaceStep::temporaryFile, pathNotFound};
        }
        const Entry* existing = FindEntry(key);
        // The order decides the answer: a file that is both locked and read-only reports
        // sharingViolation. These refusals name the replace step although no byte has been asked
        // of the source yet.
        if (existing != nullptr && existing->locked) {
            return {platform::ReplaceStep::replace, sharingViolation};
        }
        if (existing != nullptr && (existing->directory || existing->readOnly)) {
            return {platform::ReplaceStep::replace, accessDenied};
        }
        // Copied while the lock is held, so a change made during the write does not affect this
        // replacement.
        writeLimit = replacementWriteLimit;
    }
    // Written without the lock held, as a source may take its time.
    LimitedBytes written(writeLimit);
    if (!bytes.WriteTo(written)) {
        // Error 0 means that the source gave up without the limit having been reached.
        return {platform::ReplaceStep::write, written.refused ? diskFull : 0};
    }
    std::lock_guard<std::mutex> guard(mutex);
    // Looked up afresh, since entries may have changed while the lock was released. The new entry
    // starts blank, without the old one's reported size.
    Entry& entry = entries[key];
    entry = Entry{};
    entry.bytes = std::move(written.bytes);
    entry.lastWriteUtc = CalendarFieldsOf(utcSeconds);
    return {};
}

void MemoryPlatform::FlushFolder(const std::u16string& path) {
    std::lock_guard<std::mutex> guard(mutex);
    folderFlushRequests.push_back(path);
}

std::optional<platform::FileAttributes> MemoryPlatform::QueryAttributes(
    const std::u16string& path) {
    std::lock_guard<std::mutex> guard(mutex);
    const std::u16string key = FoldPath(path);
    // A bare drive such as "c:" normally has no entry, as CreateParents stops short of it, so it
    // is answered here as a writable folder. FindFile and DirectoryExists have no such rule and go
    // by the entries alone.
    if (key.find(u'\\') == std::u16string::npos && !key.empty() && key.back() == u':') {
        return platform::FileAttributes{true, false};
    }
    const Entry* entry = FindEntry(key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return platform::FileAttributes{entry->directory, entry->readOnly};
}

std::optional<platform::FoundFile> MemoryPlatform::FindFile(const std::u16string& path) {
    std::lock_guard<std::mutex> guard(mutex);
    const Entry* entry = FindEntry(FoldPath(path));
    if (entry == nullptr) {
        return std::nullopt;
    }
    platform::FoundFile found;
    found.directory = entry->directory;
    // A folder has size 0, and a file shows its claimed size if one is set. Locked files are found
    // like others.
    found.size = entry->directory ? 0 : entry->reportedSize.value_or(entry->bytes.size());
    found.lastWriteUtc = entry->lastWriteUtc;
    return found;
}

bool MemoryPlatform::CreateDirectory(const std::u16string& path) {
    std::lock_guard<std::mutex> guard(mutex);
    const std::u16string key = FoldPath(path);
    // Makes one level only. A bare drive or name, a path already taken by a file or folder, and a
    // missing parent are all refused.
    if (key.find(u'\\') == std::u16string::npos || FindEntry(key) != nullptr ||
        !ParentExists(key)) {
        return false;
    }
    Entry& entry = entries[key];
    entry.directory = true;
    entry.lastWriteUtc = CalendarFieldsOf(utcSeconds);
    return true;
}

std::unique_ptr<platform::AppendFile> MemoryPlatform::OpenAppendFile(const std::u16string& path,
                                                                     bool truncate) {
    std::lock_guard<std::mutex> guard(mutex);
    const std::u16string key = FoldPath(path);
    if (!ParentExists(key)) {
        return nullptr;
    }
    Entry* existing = FindEntry(key);
    if (existing != nullptr && (existing->directory || existing->readOnly || existing->locked)) {
        return nullptr;
    }
    Entry& entry = entries[key];
    // The pointer was read before the index operator could add the entry, so null still means that
    // the file is new. An existing file opened without truncation keeps its bytes, and its time
    // stamp stays until the first write.
    if (truncate || existing == nullptr) {
        entry = Entry{};
        entry.lastWriteUtc = CalendarFieldsOf(utcSeconds);
    }
    return std::make_unique<MemoryAppendFile>(*this, key);
}

platform::FileLockAnswer MemoryPlatform::LockFile(const std::u16string& path,
                                                  std::uint32_t waitMilliseconds) {
    std::lock_guard<std::mutex> guard(mutex);
    // Recorded before the outcome is known, so requests that time out are listed too. The wait is
    // only noted: the answer comes at once, and the path needs neither an entry nor a folder.
    lockRequests.emplace_back(path, waitMilliseconds);
    platform::FileLockAnswer answer;
    // Only paths marked by HoldLockElsewhere time out; a lock handed out earlier by this platform
    // does not block another on the same path.
    if (locksHeldElsewhere.count(FoldPath(path)) != 0) {
        answer.status = platform::FileLockStatus::timedOut;
        return answer;
    }
    answer.lock = std::make_unique<MemoryFileLock>(*this);
    answer.status = platform::FileLockStatus::held;
    ++heldLockCount;
    return answer;
}

std::size_t MemoryPlatform::RemoveStaleTemporaryFiles(const std::u16string& path) {
    std::lock_guard<std::mutex> guard(mutex);
    staleRemovalRequests.push_back(path);
    const std::u16string key = FoldPath(path);
    const std::u16string folder = ParentOf(key);
    const std::u16string fileName = FileNameOf(key);
    std::vector<platform::FolderEntry> found;
    for (const auto& [entryKey, entry] : entries) {
        // Comparing parents picks the direct neighbours of the file out of the flat table and
        // leaves out what lies in deeper folders.
        if (ParentOf(entryKey) == folder) {
            found.push_back({FileNameOf(entryKey), !entry.directory, 0});
        }
    }
    // The selection works on a list of names taken beforehand, so the erasing below does not
    // disturb a walk over entries. The callback gives the same answer whatever number it is asked
    // about.
    const std::vector<std::u16string> stale =
        platform::SelectStaleTemporaryFiles(fileName, found, [](std::uint32_t) {
            return platform::ProcessLife{true, std::nullopt};
        });
    for (const std::u16string& name : stale) {
        // The names came from folded keys, so joining them to the folder gives the key again
        // without another fold.
        entries.erase(folder + u"\\" + name);
    }
    return stale.size();
}

void MemoryPlatform::AppendBytes(const std::u16string& key, std::string_view bytes) {
    // Takes the mutex itself, so it must be called without it, as the append file's Write does.
    std::lock_guard<std::mutex> guard(mutex);
    Entry& entry = entries[key];
    entry.bytes.append(bytes);
    // After an append the size follows the real bytes again.
    entry.reportedSize.reset();
    entry.lastWriteUtc = CalendarFieldsOf(utcSeconds);
}

std::uint32_t MemoryPlatform::ExecutablePath(std::u16string& path) {
    std::lock_guard<std::mutex> guard(mutex);
    // The path is filled in even when an answer is forced. A forced 0 then empties it, while
    // another forced number comes back beside the path as it was cut.
    const std::uint32_t length = platform::CutToPathBuffer(executablePath, path);
    if (forcedExecutablePathAnswer) {
        if (*forcedExecutablePathAnswer == 0) {
            path.clear();
        }
        return *forcedExecutablePathAnswer;
    }
    return length;
}

std::optional<std::u16string> MemoryPlatform::RoamingAppDataFolder() {
    std::lock_guard<std::mutex> guard(mutex);
    return roamingAppDataFolder;
}

// Shared by opening and creating; the caller holds the mutex. The request is recorded first, so
// refused ones appear in the list as well.
std::optional<platform::RegistryKey> MemoryPlatform::OpenKeyLocked(const RegistryRequest& request) {
    registryRequests.push_back(request);
    const std::u16string keyName = RegistryKeyName(request.root, request.subKey);
    const auto refused = refusedAccess.find(keyName);
    // One shared bit is enough to refuse: with 0x2 refused, a request for 0x3 fails and one for
    // 0x1 goes through.
    if (refused != refusedAccess.end() && (refused->second & request.access & 0xFFFF) != 0) {
        return std::nullopt;
    }
    // A refused creation still opens a key that exists, because CreateKeyLocked tests for the key
    // before it looks at the permission.
    if (!CreateKeyLocked(keyName, request.create && refusedCreates.count(keyName) == 0)) {
        return std::nullopt;
    }
    // Each successful open gets a new number, even for the same key, so OpenRegistryKeyCount shows
    // handles that were not closed.
    const platform::RegistryKey key = nextKeyHandle++;
    openKeys[key] = keyName;
    return key;
}

std::optional<platform::RegistryKey> MemoryPlatform::OpenRegistryKey(RegistryRoot root,
                                                                     const std::u16string& subKey,
                                                                     std::uint32_t access) {
    std::lock_guard<std::mutex> guard(mutex);
    return OpenKeyLocked(RegistryRequest{false, root, subKey, access});
}

std::optional<platform::RegistryKey> MemoryPlatform::CreateRegistryKey(RegistryRoot root,
                                                                       const std::u16string& subKey,
                                                                       std::uint32_t access) {
    std::lock_guard<std::mutex> guard(mutex);
    return OpenKeyLocked(RegistryRequest{true, root, subKey, access});
}

RegistryQueryStatus MemoryPlatform::QueryRegistryValue(platform::RegistryKey key,
                                                       const std::u16string& name,
                                                       std::uint32_t capacityBytes,
                                                       platform::RegistryValue& value) {
    // Cleared first, so a notFound answer leaves no data from an earlier query.
    value = platform::RegistryValue{};
    std::lock_guard<std::mutex> guard(mutex);
    const auto open = openKeys.find(key);
    if (open == openKeys.end()) {
        return RegistryQueryStatus::notFound;
    }
    // The handle leads to the key's name and the values are read now, so a value set after the key
    // was opened is seen.
    const auto keyEntry = registryKeys.find(open->second);
    if (keyEntry == registryKeys.end()) {
        return RegistryQueryStatus::notFound;
    }
    const auto stored = keyEntry->second.values.find(FoldName(name));
    if (stored == keyEntry->second.values.end()) {
        return RegistryQueryStatus::notFound;
    }
    value.type = stored->second.type;
    value.size = stored->second.size;
    // Type and size are already filled in, so a caller told moreData knows how much room to ask
    // for. Data of exactly the capacity fits.
    if (stored->second.size > capacityBytes) {
        value.data.clear();
        return RegistryQueryStatus::moreData;
    }
    value.data = stored->second.data;
    return RegistryQueryStatus::ok;
}

void MemoryPlatform::CloseRegistryKey(platform::RegistryKey key) {
    std::lock_guard<std::mutex> guard(mutex);
    openKeys.erase(key);
}

platform::ModuleHandle MemoryPlatform::FindLoadedModule(const std::u16string& fileName) {
    std::lock_guard<std::mutex> guard(mutex);
    moduleRequests.push_back(ModuleRequest{false, fileName});
    for (Module& module : modules) {
        // The stored name has no folder part, so an argument that includes a folder matches
        // nothing.
        if (module.loaded && FoldName(module.fileName) == FoldName(fileName)) {
            return &module;
        }
    }
    return nullptr;
}

platform::ModuleHandle MemoryPlatform::LoadModule(const std::u16string& path) {
    std::lock_guard<std::mutex> guard(mutex);
    moduleRequests.push_back(ModuleRequest{true, path});
    for (Module& module : modules) {
        // Compares whole paths, and loading a module twice gives the same handle. From here on
        // FindLoadedModule finds it by its file name.
        if (FoldPath(module.path) == FoldPath(path)) {
            module.loaded = true;
            return &module;
        }
    }
    return nullptr;
}

void* MemoryPlatform::FindSymbol(platform::ModuleHandle module, const char* name) {
    std::lock_guard<std::mutex> guard(mutex);
    for (Module& candidate : modules) {
        // The handle is only compared with known addresses and not followed, so a null or foreign
        // one gives null.
        if (&candidate == module) {
            const auto symbol = candidate.symbols.find(name);
            return symbol == candidate.symbols.end() ? nullptr : symbol->second;
        }
    }
    return nullptr;
}

CalendarFields MemoryPlatform::LocalTime() {
    std::lock_guard<std::mutex> guard(mutex);
    // Fields set by hand win over the clock; otherwise the offset is added to the UTC time. Queued
    // times are not used up here.
    return localTime ? *localTime : CalendarFieldsOf(utcSeconds + utcOffsetSeconds);
}

std::int64_t MemoryPlatform::UtcSeconds() {
    std::lock_guard<std::mutex> guard(mutex);
    // Queued times are handed out in order; once they run out, the fixed time is answered again
    // and again.
    if (!queuedUtcSeconds.empty()) {
        const std::int64_t seconds = queuedUtcSeconds.front();
        queuedUtcSeconds.pop_front();
        return seconds;
    }
    return utcSeconds;
}

std::int64_t MemoryPlatform::LocalTimeToSeconds(const platform::BrokenDownTime& time) {
    std::lock_guard<std::mutex> guard(mutex);
    // Out-of-range fields roll over, as the runtime's conversion does.
    const std::int64_t months = static_cast<std::int64_t>(time.year) * 12 + time.month;
    const std::int64_t year = 1900 + FloorDivide(months, 12);
    const std::int64_t month = months - FloorDivide(months, 12) * 12 + 1;
    // Days are added to the first of the month, so day 0 is the last day of the month before.
    const std::int64_t days = DaysFromCivil(year, month, 1) + time.dayOfMonth - 1;
    // The offset turns local time into UTC: with an offset of 3600, 01:00 on 1970-01-01 gives 0.
    std::int64_t seconds = days * secondsPerDay + static_cast<std::int64_t>(time.hour) * 3600 +
                           static_cast<std::int64_t>(time.minute) * 60 + time.second -
                           utcOffsetSeconds;
    // Fields declared as daylight time are an hour ahead of standard time.
    if (time.daylightSaving > 0) {
        seconds -= 3600;
    }
    return seconds < 0 || seconds > latestConvertibleSeconds ? -1 : seconds;
}

std::uint32_t MemoryPlatform::CurrentThreadId() {
    std::lock_guard<std::mutex> guard(mutex);
    if (fixedThreadId) {
        return *fixedThreadId;
    }
    // Threads are numbered from 1000 in the order of their first call. emplace leaves an existing
    // number alone, so a thread keeps its own.
    const auto inserted = threadIds.emplace(std::this_thread::get_id(),
                                            static_cast<std::uint32_t>(1000 + threadIds.size()));
    return inserted.first->second;
}

std::optional<std::u16string> MemoryPlatform::MultiByteToUtf16(platform::CodePage codePage,
                                                               std::string_view bytes) {
    std::lock_guard<std::mutex> guard(mutex);
    if (textConversionRefused) {
        return std::nullopt;
    }
    switch (codePage) {
        case platform::CodePage::utf8:
            return platform::DecodeUtf8(bytes);
        case platform::CodePage::ansi:
            // Windows-1252 stands for the ANSI code page here, so results do not depend on the
            // machine's settings.
            return platform::DecodeWindows1252(bytes);
    }
    // Reached only by a value outside the two named code pages.
    return std::nullopt;
}

std::optional<std::string> MemoryPlatform::Utf16ToUtf8(std::u16string_view text) {
    std::lock_guard<std::mutex> guard(mutex);
    // One switch refuses both directions of conversion.
    if (textConversionRefused) {
        return std::nullopt;
    }
    return platform::EncodeUtf8(text);
}

}  // namespace lumenpyx::testing
