#include "platform/posix/posix_platform.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "platform/registry_file_format.h"

namespace lumenpyx::platform::posix {
namespace {

// Larger files are not taken for a registry; regedit's own exports stay far below.
constexpr std::uint64_t registryFileSizeLimit = 64 * 1024 * 1024;

// The open keys by handle, and the lock that also keeps a read-modify-write of the file whole
// within this process.
struct OpenKeys {
    std::mutex mutex;
    std::map<RegistryKey, std::u16string> paths;  // folded key paths
    RegistryKey nextHandle = 1;
};

OpenKeys& TheOpenKeys() {
    static OpenKeys openKeys;
    return openKeys;
}

std::optional<std::string> RegistryFilePath() {
    const char* configured = std::getenv("LUMENPYX_REGISTRY");
    if (configured != nullptr && configured[0] != '\0') {
        return std::string(configured);
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return std::nullopt;
    }
    return std::string(home) + "/.config/lumenpyx/registry.reg";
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

RegistryFile LoadRegistryFile() {
    std::string bytes;
    const std::optional<std::string> path = RegistryFilePath();
    if (!path || ReadRegistryBytes(*path, bytes) != FileState::read) {
        return {};
    }
    return ParseRegistryFile(bytes);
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

std::u16string RootName(RegistryRoot root) {
    return root == RegistryRoot::currentUser ? u"HKEY_CURRENT_USER" : u"HKEY_LOCAL_MACHINE";
}

// The key's path as a section names it, with the sub key's own spelling.
std::u16string SectionPath(RegistryRoot root, const std::u16string& subKey) {
    std::u16string path = RootName(root);
    std::u16string trimmed = subKey;
    while (!trimmed.empty() && trimmed.back() == u'\\') {
        trimmed.pop_back();
    }
    if (!trimmed.empty()) {
        path += u'\\';
        path += trimmed;
    }
    return path;
}

bool KeyExists(const RegistryFile& file, const std::u16string& foldedPath) {
    // A root always exists, even in an empty registry.
    return foldedPath.find(u'\\') == std::u16string::npos || file.keys.count(foldedPath) != 0;
}

RegistryKey AddHandle(OpenKeys& openKeys, const std::u16string& foldedPath) {
    const RegistryKey handle = openKeys.nextHandle++;
    openKeys.paths[handle] = foldedPath;
    return handle;
}

// Adds the key's section to the file; false when the file cannot be read or written.
bool AddSection(const std::u16string& sectionPath) {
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
    return updated && CreateFolders(*path) && ReplaceNativeFile(*path, *updated);
}

}  // namespace

std::optional<RegistryKey> PosixPlatform::OpenRegistryKey(RegistryRoot root,
                                                          const std::u16string& subKey,
                                                          std::uint32_t) {
    const std::u16string foldedPath = FoldRegistryKeyPath(SectionPath(root, subKey));
    OpenKeys& openKeys = TheOpenKeys();
    std::lock_guard<std::mutex> guard(openKeys.mutex);
    if (!KeyExists(LoadRegistryFile(), foldedPath)) {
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
    if (!KeyExists(LoadRegistryFile(), foldedPath) && !AddSection(sectionPath)) {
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
    const RegistryFile file = LoadRegistryFile();
    const auto found = file.keys.find(open->second);
    if (found == file.keys.end()) {
        return RegistryQueryStatus::notFound;
    }
    const auto stored = found->second.values.find(FoldRegistryValueName(name));
    if (stored == found->second.values.end()) {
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

void PosixPlatform::CloseRegistryKey(RegistryKey key) {
    OpenKeys& openKeys = TheOpenKeys();
    std::lock_guard<std::mutex> guard(openKeys.mutex);
    openKeys.paths.erase(key);
}

}  // namespace lumenpyx::platform::posix
