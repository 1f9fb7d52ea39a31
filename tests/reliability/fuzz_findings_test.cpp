// Every input a fuzz target ever failed on, replayed with the target's own checks. Inputs live
// in fuzz_findings/<target>/, one file each, named after the fault they exposed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry_file_format.h"
#include "support/file_bytes.h"

namespace lumenpyx::testing {
namespace {

std::vector<std::filesystem::path> Findings(const char* target) {
    const std::filesystem::path folder =
        std::filesystem::path(LUMENPYX_TESTS_SOURCE_DIR) / "reliability" / "fuzz_findings" / target;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    return files;
}

// Adding a key section to a registry file keeps every key it had and makes the new one appear.
TEST(FuzzFindingsTest, RegistryFileKeepsItsKeysAndGainsTheAddedOne) {
    const std::u16string addedKey = u"HKEY_CURRENT_USER\\Software\\vorpa\\apps";
    const std::vector<std::filesystem::path> files = Findings("registry_file");
    ASSERT_FALSE(files.empty());
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = ReadBytes(file).value();
        const platform::RegistryFile parsed = platform::ParseRegistryFile(bytes);
        ASSERT_TRUE(parsed.hasHeader);
        const std::optional<std::string> extended =
            platform::AddRegistryFileSection(bytes, addedKey);
        ASSERT_TRUE(extended.has_value());
        const platform::RegistryFile reread = platform::ParseRegistryFile(*extended);
        EXPECT_EQ(reread.keys.count(platform::FoldRegistryKeyPath(addedKey)), 1u);
        for (const auto& [path, key] : parsed.keys) {
            ASSERT_EQ(reread.keys.count(path), 1u);
            EXPECT_EQ(reread.keys.at(path).values.size(), key.values.size());
        }
    }
}

}  // namespace
}  // namespace lumenpyx::testing
