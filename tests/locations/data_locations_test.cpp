/*
 * Checks how the host's folder and the data files are located, against a platform held in memory
 * instead of the real system. A test fills a MemoryPlatform with an executable path, registry
 * values or files, and ScopedPlatform installs it so that the free functions under test read from
 * it. Only the separator helper works on plain text without a platform. The last test also
 * switches the global log on, so it has to put that shared state back.
 */
#include "locations/data_locations.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/diagnostic_log.h"
#include "support/memory_platform.h"

namespace lumenpyx {
namespace {

using platform::RegistryRoot;

TEST(HostExeDirectoryTest, CutsTheExecutablePathAfterItsLastSeparator) {
    struct Case {
        std::u16string executablePath;
        // Replaces the length the platform reports for the path; nullopt leaves the real one. An
        // answer of 0 stands for a failed read.
        std::optional<std::uint32_t> forcedAnswer;
        // An empty text and nullopt differ: empty means no separator or no path was found, nullopt
        // means the path was cut and the folder can't be told.
        std::optional<std::u16string> directory;
    };
    // 3 + 300 + 9 = 312 units, well past the buffer of 260.
    const std::u16string longPath = u"C:\\" + std::u16string(300, u'a') + u"\\host.exe";
    // 259 units, the longest path the buffer holds whole.
    const std::u16string longestWhole = u"C:\\" + std::u16string(247, u'a') + u"\\host.exe";
    // A backslash takes precedence over a slash, even one further right: "C:\a\b/c.exe" is cut
    // after "C:\a\". The slash counts only where the path has no backslash, as in "/opt/app/host".
    const Case cases[] = {
        {u"C:\\apps\\host.exe", std::nullopt, u"C:\\apps\\"},
        {u"C:\\a\\b/c.exe", std::nullopt, u"C:\\a\\"},
        {u"/opt/app/host", std::nullopt, u"/opt/app/"},
        {u"C:\\host.exe", std::nullopt, u"C:\\"},
        {u"host.exe", std::nullopt, u""},
        {u"C:\\apps\\host.exe", 0u, u""},
        // A cut path keeps its first 259 units; its last separator would name the root, an
        // ancestor of the real folder, so the folder is unknown.
        {longPath, 260u, std::nullopt},
        {longestWhole, std::nullopt, u"C:\\" + std::u16string(247, u'a') + u"\\"},
    };
    for (const Case& testCase : cases) {
        testing::MemoryPlatform memory;
        platform::ScopedPlatform installed(memory);
        memory.SetExecutablePath(testCase.executablePath);
        memory.ForceExecutablePathAnswer(testCase.forcedAnswer);
        EXPECT_EQ(HostExeDirectory(), testCase.directory);
    }
}

TEST(EnsureTrailingSeparatorTest, AppendsABackslashUnlessOneSeparatorEndsTheText) {
    struct Case {
        std::u16string text;
        std::u16string result;
    };
    // Either separator at the end is enough, but the one appended is a backslash even if the text
    // uses slashes, so "a/b" becomes "a/b\".
    const Case cases[] = {
        {u"", u"\\"},
        {u"C:\\data", u"C:\\data\\"},
        {u"C:\\data\\", u"C:\\data\\"},
        {u"D:/cfg/", u"D:/cfg/"},
        {u"\\", u"\\"},
        {u"a/b", u"a/b\\"},
    };
    for (const Case& testCase : cases) {
        std::u16string text = testCase.text;
        EnsureTrailingSeparator(text);
        EXPECT_EQ(text, testCase.result);
    }
}

constexpr char16_t appsKey[] = u"Software\\vorpa\\apps";

class DataFilePathTest : public ::testing::Test {
  protected:
    // The key exists but holds no values, so a test that sets no configPath gets the default
    // configuration path.
    void SetUp() override { memory.AddRegistryKey(RegistryRoot::currentUser, appsKey); }

    // Must stay declared before installed, which is constructed from it; members are destroyed in
    // reverse order, so the platform outlives its installation.
    testing::MemoryPlatform memory;
    platform::ScopedPlatform installed{memory};
    const std::u16string dataDirectory = u"C:\\apps\\";
};

TEST_F(DataFilePathTest, JoinsTheDataDirectoryAndTheFileOfTheIndex) {
    EXPECT_EQ(DataFilePath(dataDirectory, 0), u"C:\\apps\\data\\pyxrecord.json");
    EXPECT_EQ(DataFilePath(dataDirectory, 1), u"C:\\apps\\data\\pyxconfig.json");
    EXPECT_EQ(DataFilePath(dataDirectory, 2), u"C:\\apps\\");
    EXPECT_EQ(DataFilePath(dataDirectory, -1), u"C:\\apps\\");
}

TEST_F(DataFilePathTest, OnlyTheConfigurationIsChosen) {
    memory.SetRegistryString(RegistryRoot::currentUser, appsKey, u"configPath", u"C:\\cfg");
    memory.AddFile(u"C:\\cfg\\pyxconfig.json", "{}");
    memory.SetLastWriteUtc(u"C:\\cfg\\pyxconfig.json",
                           testing::MemoryPlatform::CalendarFieldsOf(1700000000));

    EXPECT_EQ(DataFilePath(dataDirectory, 0), u"C:\\apps\\data\\pyxrecord.json");
    // Checked between the two calls: asking for index 0 first shows that the record path is built
    // without a look at the registry.
    EXPECT_TRUE(memory.RegistryRequests().empty());
    EXPECT_EQ(DataFilePath(dataDirectory, 1), u"C:\\cfg\\pyxconfig.json");
    EXPECT_FALSE(memory.RegistryRequests().empty());
}

TEST_F(DataFilePathTest, WritesOneLogLinePerCallWhenTheLogIsOn) {
    // Saved here and restored before the first ASSERT, since a failing ASSERT leaves the test at
    // once and would leave the switch changed for later tests.
    const std::int32_t previousSwitch = logEnabled;
    DiagnosticLog::ResetForTesting();
    memory.SetExecutablePath(u"C:\\apps\\host.exe");
    memory.AddDirectory(u"C:\\apps\\log");
    memory.SetLocalTime(platform::CalendarFields{2024, 7, 1, 15, 10, 20, 30, 0});
    memory.SetThreadId(42);
    memory.SetRegistryString(RegistryRoot::currentUser, appsKey, u"configPath", u"C:\\cfg");
    memory.AddFile(u"C:\\cfg\\pyxconfig.json", "{}");

    logEnabled = 1;
    DataFilePath(dataDirectory, 0);
    DataFilePath(dataDirectory, 1);
    // With the switch off, the call for index 2 must add nothing; a third line would break the
    // comparison of the log's end below.
    logEnabled = 0;
    DataFilePath(dataDirectory, 2);
    logEnabled = previousSwitch;

    const std::optional<std::string> log = memory.FileBytes(u"C:\\apps\\log\\lumenpyx.log");
    DiagnosticLog::ResetForTesting();
    ASSERT_TRUE(log.has_value());
    const std::string lines =
        "2024-07-15 10:20:30|~0042| get json file path : C:\\apps\\data\\pyxrecord.json\r\n"
        "2024-07-15 10:20:30|~0042| get json file path : C:\\cfg\\pyxconfig.json\r\n";
    ASSERT_GE(log->size(), lines.size());
    EXPECT_EQ(log->substr(log->size() - lines.size()), lines);
    // The prefix "2024-07-15 10:20:30|~0042| " is 27 units long, so the first match lies in the
    // first of the two expected lines and no such message comes before them.
    EXPECT_EQ(log->find("get json file path"), log->size() - lines.size() + 27);
}

}  // namespace
}  // namespace lumenpyx
