// The .reg text parser on raw bytes, and the system registry that keeps the file it parsed.
//
// Whatever the parser accepts as a registry file must take an added key section and still read
// back with every key it had plus the new one: creating a key must never lose what the file
// held. Every key it lists must be found again by its path.
//
// Each input is also written over one registry file in place, inputs following each other
// faster than the file's times move, and the system registry must then answer every key and
// value of that input as a fresh parse of it does: the kept parse never outlives the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/registry_file_format.h"

namespace {

namespace platform = lumenpyx::platform;

constexpr char16_t addedKey[] = u"HKEY_CURRENT_USER\\Software\\vorpa\\apps";
// Enough keys of each input to see stale answers, few enough to keep the fuzzer fast.
constexpr int keysAskedPerInput = 8;

std::string registryFile;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckFormat(std::string_view bytes, const platform::RegistryFile& parsed) {
    const std::optional<std::string> extended = platform::AddRegistryFileSection(bytes, addedKey);
    if (!parsed.hasHeader) {
        return;
    }
    Check(extended.has_value());
    const platform::RegistryFile reread = platform::ParseRegistryFile(*extended);
    Check(reread.hasHeader && reread.keys.count(platform::FoldRegistryKeyPath(addedKey)) == 1);
    for (const auto& [path, key] : parsed.keys) {
        Check(parsed.keys.Find(path) == &key);
        const platform::RegistryFileKey* found = reread.keys.Find(path);
        Check(found != nullptr && found->values.size() >= key.values.size());
    }
}

// The root and the sub key of a folded path the system registry can open; empty for others.
std::optional<std::pair<platform::RegistryRoot, std::u16string>> Openable(
    const std::u16string& path) {
    for (const auto& [root, name] :
         {std::pair(platform::RegistryRoot::currentUser, std::u16string_view(u"hkey_current_user")),
          std::pair(platform::RegistryRoot::localMachine,
                    std::u16string_view(u"hkey_local_machine"))}) {
        if (path.size() > name.size() && path.compare(0, name.size(), name) == 0 &&
            path[name.size()] == u'\\') {
            return std::pair(root, path.substr(name.size() + 1));
        }
    }
    return std::nullopt;
}

void CheckSystemRegistry(std::string_view bytes, const platform::RegistryFile& parsed) {
    std::ofstream(registryFile, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    platform::Platform& system = platform::SystemPlatform();
    int asked = 0;
    for (const auto& [path, key] : parsed.keys) {
        const auto openable = Openable(path);
        // A path that folds to another one (it ends in a blank left before a final "\", or in
        // an empty name) is not asked for: opening its sub key would name that other key.
        if (!openable || platform::FoldRegistryKeyPath(path) != path) {
            continue;
        }
        if (++asked > keysAskedPerInput) {
            break;
        }
        platform::ScopedRegistryKey opened;
        Check(opened.Hold(system.OpenRegistryKey(openable->first, openable->second,
                                                 platform::registry_access::read)));
        for (const auto& [name, stored] : key.values) {
            platform::RegistryValue value;
            Check(system.QueryRegistryValue(opened.Get(), name, UINT32_MAX, value) ==
                  platform::RegistryQueryStatus::ok);
            Check(value.type == stored.type && value.data == stored.data);
        }
    }
    // A key the input does not hold is missing for the system registry too.
    platform::ScopedRegistryKey missing;
    Check(!missing.Hold(system.OpenRegistryKey(platform::RegistryRoot::currentUser,
                                               u"lumenpyx-fuzz\\absent",
                                               platform::registry_access::read)) ||
          parsed.keys.count(u"hkey_current_user\\lumenpyx-fuzz\\absent") == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    registryFile = "/tmp/lumenpyx-registry-fuzz-" + std::to_string(::getpid()) + ".reg";
    ::setenv("LUMENPYX_REGISTRY", registryFile.c_str(), 1);
    // libFuzzer ends a run through exit; a finding keeps the file for a look.
    std::atexit([] { std::remove(registryFile.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const platform::RegistryFile parsed = platform::ParseRegistryFile(bytes);
    CheckFormat(bytes, parsed);
    CheckSystemRegistry(bytes, parsed);
    return 0;
}
