// The .reg text parser on raw bytes. Whatever it accepts as a registry file must take an added
// key section and still read back with every key it had plus the new one: creating a key must
// never lose what the file held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry_file_format.h"

namespace {

constexpr char16_t addedKey[] = u"HKEY_CURRENT_USER\\Software\\vorpa\\apps";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace platform = lumenpyx::platform;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const platform::RegistryFile parsed = platform::ParseRegistryFile(bytes);
    const std::optional<std::string> extended = platform::AddRegistryFileSection(bytes, addedKey);
    if (!parsed.hasHeader) {
        return 0;
    }
    if (!extended.has_value()) {
        std::abort();
    }
    const platform::RegistryFile reread = platform::ParseRegistryFile(*extended);
    if (!reread.hasHeader || reread.keys.count(platform::FoldRegistryKeyPath(addedKey)) == 0) {
        std::abort();
    }
    for (const auto& [path, key] : parsed.keys) {
        const auto found = reread.keys.find(path);
        if (found == reread.keys.end() || found->second.values.size() < key.values.size()) {
            std::abort();
        }
    }
    return 0;
}
