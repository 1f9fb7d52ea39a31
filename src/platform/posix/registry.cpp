#include "platform/posix/posix_platform.h"

#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "platform/posix/registry_file_change.h"
#include "platform/registry_file_format.h"

namespace lumenpyx::platform::posix {
namespace {

// Larger files are not taken for a registry; regedit's own exports stay far below.
constexpr std::uint64_t registryFileSizeLimit = 64 * 1024 * 1024;

// What tells one state of the file from another: any write changes the change time, a
// replacement the inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};

bool operator==(const timespec& left, const timespec& right) {
    return left.tv_sec == right.tv_sec && left.tv_nsec == right.tv_nsec;
}

bool operator==(const FileIdentity& left, const FileIdentity& right) {
    return left.device == right.device && left.inode == right.inode && left.size == right.size &&
           left.modified == right.modified && left.changed == right.changed;
}

FileIdentity IdentityOf(const struct stat& entry) {
    return {entry.st_dev, entry.st_ino, entry.st_size, entry.st_mtim, entry.st_ctim};
}

// The key last looked up in a parse, by folded path: the reporter search looks up the same key
// on every report.
struct KeyLookup {
    std::u16string foldedPath;
    const RegistryFileKey* key = nullptr;
};

// The file as last parsed, kept while its identity stays the same.
struct ParsedRegistryFile {
    std::string path;
    // Empty when the file may change again without its identity showing it.
    std::optional<FileIdentity> identity;
    RegistryFile file;
    std::optional<KeyLookup> lastLookup;
};

// A key path as the caller named it and its lookup form.
struct FoldedKeyPath {
    RegistryRoot root = RegistryRoot::localMachine;
    std::u16string subKey;
    std::u16string folded;
};

// A value name as the caller named it and its lookup form.
struct FoldedValueName {
    std::u16string name;
    std::u16string folded;
};

// The open keys by handle, the file as last parsed, and the lock that also keeps a
// read-modify-write of the file whole within this process.
struct OpenKeys {
    std::mutex mutex;
    std::map<RegistryKey, std::u16string> paths;  // folded key paths
    RegistryKey nextHandle = 1;
    std::optional<ParsedRegistryFile> parsed;
    // The last key path folded, kept for the same reason as the last lookup.
    std::optional<FoldedKeyPath> lastFolded;
    // The last value name folded, likewise.
    std::optional<FoldedValueName> lastFoldedValueName;
    // The registry file's path as last read, its storage reused.
    std::string filePath;
};

OpenKeys& TheOpenKeys() {
    static OpenKeys openKeys;
    return openKeys;
}

// The file's path written over path, whose storage is kept from call to call; false when there
// is none.
bool ReadRegistryFilePath(std::string& path) {
    const char* configured = std::getenv("LUMENPYX_REGISTRY");
    if (configured != nullptr && configured[0] != '\0') {
        path.assign(configured);
        return true;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return false;
    }
    path.assign(home).append("/.config/lumenpyx/registry.reg");
    return true;
}

std::optional<std::string> RegistryFilePath() {
    std::string path;
    return ReadRegistryFilePath(path) ? std::optional<std::string>(std::move(path)) : std::nullopt;
}

// Equal units, compared as bytes.
bool SameUnits(std::u16string_view left, std::u16string_view right) {
    return left.size() == right.size() &&
           std::memcmp(left.data(), right.data(), left.size() * sizeof(char16_t)) == 0;
}

enum class FileState { missing, read, unreadable };

FileState ReadRegistryBytes(const std::string& path, std::string& bytes) {
    if (ReadWholeNativeFile(path, registryFileSizeLimit, bytes) == ReadFileStatus::ok) {
        return FileState::read;
    }
    struct stat entry {};
    return ::stat(path.c_str(), &entry) != 0 && errno == ENOENT ? FileState::missing
                                                                : FileState::unreadable;
}

// A file changed within the coarse clock's margin is read again next time.
bool MayChangeUnseen(const FileIdentity& identity, const timespec& readAt) {
    timespec step{};
    if (::clock_getres(CLOCK_REALTIME_COARSE, &step) != 0) {
        return true;
    }
    return FileMayChangeUnseen(identity.modified, identity.changed, readAt, step);
}

const RegistryFile& NoRegistryFile() {
    static const RegistryFile none;
    return none;
}

// The file parsed, read again only when its identity changed since the last call.
const RegistryFile& LoadRegistryFile(OpenKeys& openKeys) {
    std::string& path = openKeys.filePath;
    struct stat before {};
    if (!ReadRegistryFilePath(path) || ::stat(path.c_str(), &before) != 0) {
        openKeys.parsed.reset();
        return NoRegistryFile();
    }
    const FileIdentity identity = IdentityOf(before);
    if (openKeys.parsed && openKeys.parsed->path == path && openKeys.parsed->identity &&
        *openKeys.parsed->identity == identity) {
        return openKeys.parsed->file;
    }
    timespec readAt{};
    const bool readAtKnown = ::clock_gettime(CLOCK_REALTIME, &readAt) == 0;
    std::string bytes;
    if (ReadWholeNativeFile(path, registryFileSizeLimit, bytes) != ReadFileStatus::ok) {
        openKeys.parsed.reset();
        return NoRegistryFile();
    }
    // Kept for the next call only when the bytes are those of the identity seen before them.
    struct stat after {};
    const bool steady = ::stat(path.c_str(), &after) == 0 && IdentityOf(after) == identity &&
                        readAtKnown && !MayChangeUnseen(identity, readAt);
    openKeys.parsed =
        ParsedRegistryFile{path, steady ? std::optional<FileIdentity>(identity) : std::nullopt,
                           ParseRegistryFile(bytes), std::nullopt};
    return openKeys.parsed->file;
}

bool CreateFolders(const std::string& filePath) {
    for (std::size_t separator = filePath.find('/', 1); separator != std::string::npos;
         separator = filePath.find('/', separator + 1)) {
        const std::string folder = filePath.substr(0, separator);
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

std::u16string_view RootName(RegistryRoot root) {
    return root == RegistryRoot::currentUser ? u"HKEY_CURRENT_USER" : u"HKEY_LOCAL_MACHINE";
}

// The key's path as a section names it, with the sub key's own spelling.
std::u16string SectionPath(RegistryRoot root, std::u16string_view subKey) {
    while (!subKey.empty() && subKey.back() == u'\\') {
        subKey.remove_suffix(1);
    }
    const std::u16string_view rootName = RootName(root);
    std::u16string path;
    path.reserve(rootName.size() + 1 + subKey.size());
    path += rootName;
    if (!subKey.empty()) {
        path += u'\\';
        path += subKey;
    }
    return path;
}

// The lookup form of the key path, folded again only when it differs from the last one.
const std::u16string& FoldedPathOf(OpenKeys& openKeys, RegistryRoot root,
                                   const std::u16string& subKey) {
    if (!openKeys.lastFolded || openKeys.lastFolded->root != root ||
        !SameUnits(openKeys.lastFolded->subKey, subKey)) {
        openKeys.lastFolded =
            FoldedKeyPath{root, subKey, FoldRegistryKeyPath(SectionPath(root, subKey))};
    }
    return openKeys.lastFolded->folded;
}

// The lookup form of the value name, folded again only when it differs from the last one.
const std::u16string& FoldedValueNameOf(OpenKeys& openKeys, const std::u16string& name) {
    if (!openKeys.lastFoldedValueName || !SameUnits(openKeys.lastFoldedValueName->name, name)) {
        openKeys.lastFoldedValueName = FoldedValueName{name, FoldRegistryValueName(name)};
    }
    return openKeys.lastFoldedValueName->folded;
}

// The key at the folded path in the file LoadRegistryFile answered; null when it has none.
const RegistryFileKey* FindKey(OpenKeys& openKeys, const RegistryFile& file,
                               const std::u16string& foldedPath) {
    if (!openKeys.parsed || &openKeys.parsed->file != &file) {
        return file.keys.Find(foldedPath);
    }
    std::optional<KeyLookup>& last = openKeys.parsed->lastLookup;
    if (!last || !SameUnits(last->foldedPath, foldedPath)) {
        last = KeyLookup{foldedPath, file.keys.Find(foldedPath)};
    }
    return last->key;
}

// The key at the folded path exists when it was found, or is a root: a root always exists,
// even in an empty registry.
bool KeyExists(const std::u16string& foldedPath, const RegistryFileKey* found) {
    return found != nullptr || foldedPath.find(u'\\') == std::u16string::npos;
}

bool KeyExists(OpenKeys& openKeys, const RegistryFile& file, const std::u16string& foldedPath) {
    return KeyExists(foldedPath, FindKey(openKeys, file, foldedPath));
}

// The named value of the key, as QueryRegistryValue answers it; value is reset already.
RegistryQueryStatus QueryValue(OpenKeys& openKeys, const RegistryFileKey* key,
                               const std::u16string& name, std::uint32_t capacityBytes,
                               RegistryValue& value) {
    if (key == nullptr) {
        return RegistryQueryStatus::notFound;
    }
    const auto stored = key->values.find(FoldedValueNameOf(openKeys, name));
    if (stored == key->values.end()) {
        return RegistryQueryStatus::notFound;
    }
    value.type = stored->second.type;
    value.size = static_cast<std::uint32_t>(stored->second.data.size());
    if (value.size > capacityBytes) {
        value.data.clear();
        return RegistryQueryStatus::moreData;
    }
    value.data = stored->second.data;
    return RegistryQueryStatus::ok;
}

RegistryKey AddHandle(OpenKeys& openKeys, const std::u16string& foldedPath) {
    const RegistryKey handle = openKeys.nextHandle++;
    openKeys.paths[handle] = foldedPath;
    return handle;
}

// Adds the key's section to the file; false when the file cannot be read or written.
bool AddSection(OpenKeys& openKeys, const std::u16string& sectionPath) {
    // Whatever happens to the file now, the next call reads it.
    openKeys.parsed.reset();
    const std::optional<std::string> path = RegistryFilePath();
    if (!path) {
        return false;
    }
    std::string bytes;
    const FileState state = ReadRegistryBytes(*path, bytes);
    if (state == FileState::unreadable) {
        return false;
    }
    const std::optional<std::string> updated = AddRegistryFileSection(
        state == FileState::read ? std::optional<std::string_view>(bytes) : std::nullopt,
        sectionPath);
    if (!updated || !CreateFolders(*path)) {
        return false;
    }
    // The file is rewritten through a temporary file as the record is, so what a killed
    // rewrite left is swept the same way.
    RemoveStaleNativeTemporaryFiles(*path);
    return static_cast<bool>(ReplaceNativeFile(*path, *updated));
}

}  // namespace

std::optional<RegistryKey> PosixPlatform::OpenRegistryKey(RegistryRoot root,
                                                          const std::u16string& subKey,
                                                          std::uint32_t) {
    OpenKeys& openKeys = TheOpenKeys();
    std::lock_guard<std::mutex> guard(openKeys.mutex);
    const std::u16string& foldedPath = FoldedPathOf(openKeys, root, subKey);
    if (!KeyExists(openKeys, LoadRegistryFile(openKeys), foldedPath)) {
        return std::nullopt;
    }
    return AddHandle(openKeys, foldedPath);
}

std::optional<RegistryKey> PosixPlatform::CreateRegistryKey(RegistryRoot root,
                                                            const std::u16string& subKey,
                                                            std::uint32_t) {
    const std::u16string sectionPath = SectionPath(root, subKey);
    const std::u16string foldedPath = FoldRegistryKeyPath(sectionPath);
    OpenKeys& openKeys = TheOpenKeys();
    std::lock_guard<std::mutex> guard(openKeys.mutex);
    if (!KeyExists(openKeys, LoadRegistryFile(openKeys), foldedPath) &&
        !AddSection(openKeys, sectionPath)) {
        return std::nullopt;
    }
    return AddHandle(openKeys, foldedPath);
}

RegistryQueryStatus PosixPlatform::QueryRegistryValue(RegistryKey key, const std::u16string& name,
                                                      std::uint32_t capacityBytes,
                                                      RegistryValue& value) {
    value = RegistryValue{};
    OpenKeys& openKeys = TheOpenKeys();
    std::lock_guard<std::mutex> guard(openKeys.mutex);
    const auto open = openKeys.paths.find(key);
    if (open == openKeys.paths.end()) {
        return RegistryQueryStatus::notFound;
    }
    const RegistryFile& file = LoadRegistryFile(openKeys);
    return QueryValue(openKeys, FindKey(openKeys, file, open->second), name, capacityBytes, value);
}

void PosixPlatform::CloseRegistryKey(RegistryKey key) {
    OpenKeys& openKeys = TheOpenKeys();
    std::lock_guard<std::mutex> guard(openKeys.mutex);
    openKeys.paths.erase(key);
}

// The open, the query and the close with one look at the file, so the three see one state of it.
std::optional<RegistryQueryStatus> PosixPlatform::ReadRegistryValue(
    RegistryRoot root, const std::u16string& subKey, std::uint32_t, const std::u16string& name,
    std::uint32_t capacityBytes, RegistryValue& value) {
    value = RegistryValue{};
    OpenKeys& openKeys = TheOpenKeys();
    std::lock_guard<std::mutex> guard(openKeys.mutex);
    const std::u16string& foldedPath = FoldedPathOf(openKeys, root, subKey);
    const RegistryFileKey* key = FindKey(openKeys, LoadRegistryFile(openKeys), foldedPath);
    if (!KeyExists(foldedPath, key)) {
        return std::nullopt;
    }
    return QueryValue(openKeys, key, name, capacityBytes, value);
}

}  // namespace lumenpyx::platform::posix
