// IniFile::Load on arbitrary file bytes, through the in-memory platform. Whatever loads must
// keep the reader's invariants: section names and keys are stored lower-cased, and a lookup
// of any stored key in section "data" finds it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "locations/ini_file.h"
#include "support/memory_platform.h"

namespace {

constexpr char16_t settingsPath[] = u"C:\\settings\\interactive.ini";

bool HasUpperCaseLetter(const std::u16string& text) {
    for (const char16_t unit : text) {
        if (unit >= u'A' && unit <= u'Z') {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumenpyx::testing::MemoryPlatform memory;
    lumenpyx::platform::ScopedPlatform scope(memory);
    memory.AddFile(settingsPath, std::string(reinterpret_cast<const char*>(data), size));

    lumenpyx::IniFile reader;
    if (!reader.Load(settingsPath)) {
        return 0;
    }
    for (const auto& [section, keys] : reader.sections) {
        if (HasUpperCaseLetter(section)) {
            std::abort();
        }
        for (const auto& [key, value] : keys) {
            if (HasUpperCaseLetter(key) || key.empty()) {
                std::abort();
            }
            if (section == u"data" && reader.GetDataValue(key, u"\x1f") != value) {
                std::abort();
            }
        }
    }
    return 0;
}
