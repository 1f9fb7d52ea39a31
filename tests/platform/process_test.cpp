// The process facts the system backend tells.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/platform.h"

namespace lumenpyx::platform {
namespace {

std::u16string FileNameOf(const std::u16string& path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

TEST(ProcessTest, ExecutablePathNamesThisTestProgram) {
    std::u16string path;
    const std::uint32_t length = SystemPlatform().ExecutablePath(path);
    ASSERT_GT(length, 0u);
    // The build directories of these tests are far shorter than the 260-unit buffer.
    ASSERT_LT(length, 260u);
    EXPECT_EQ(length, path.size());
    // "platform_tests" here, "platform_tests.exe" on Windows.
    EXPECT_EQ(FileNameOf(path).rfind(u"platform_tests", 0), 0u);
    EXPECT_NE(path.find_first_of(u"\\/"), std::u16string::npos);
}

TEST(ProcessTest, RoamingAppDataFolderHasNoFinalSeparator) {
    const std::optional<std::u16string> folder = SystemPlatform().RoamingAppDataFolder();
    ASSERT_TRUE(folder.has_value());
    ASSERT_FALSE(folder->empty());
    EXPECT_NE(folder->back(), u'\\');
    EXPECT_NE(folder->back(), u'/');
}

}  // namespace
}  // namespace lumenpyx::platform
