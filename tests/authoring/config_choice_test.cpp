/*
 * Checks which configuration file is chosen and how that choice is explained. An override
 * directory comes from the registry or, failing that, from a settings file; the candidate file in
 * it wins over the default file only when it was written later. The fixture installs an in-memory
 * platform holding the default file, so a test adds just the override, the files and their times.
 * Time formatting and the table of drawn layers are tested without the fixture.
 */
#include "config_choice.h"

#include <string>

#include <gtest/gtest.h>

#include "locations/config_file_choice.h"
#include "support/memory_platform.h"
#include "support/time_zone.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

using platform::RegistryRoot;
using testing::MemoryPlatform;

constexpr const char16_t* defaultPath = u"C:\\m\\data\\pyxconfig.json";
constexpr const char16_t* preferredPath = u"C:\\over\\pyxconfigTid.json";
constexpr const char16_t* plainPath = u"C:\\over\\pyxconfig.json";
constexpr const char16_t* appsKey = u"Software\\vorpa\\apps";
constexpr const char16_t* settingsPath =
    u"C:\\Users\\user\\AppData\\Roaming\\vorpa\\data\\wallpaper\\interactive.ini";
// The default file is written at the earlier time, so a candidate at newer beats it and one at
// older ties with it.
constexpr std::int64_t older = 1700000000;
constexpr std::int64_t newer = 1700000100;

class ConfigChoiceTest : public ::testing::Test {
  protected:
    ConfigChoiceTest() : scope(memory) { AddFileAt(defaultPath, older); }

    // The contents are the same for each file because the tests that use this look at path and
    // time, not at what is inside.
    void AddFileAt(const std::u16string& path, std::int64_t seconds) {
        memory.AddFile(path, "[]");
        memory.SetLastWriteUtc(path, MemoryPlatform::CalendarFieldsOf(seconds));
    }

    void SetRegistryDirectory(const std::u16string& directory) {
        memory.SetRegistryString(RegistryRoot::currentUser, appsKey, u"configPath", directory);
    }

    // scope is built from memory, so memory must be declared first: members are constructed in
    // this order and destroyed in reverse.
    MemoryPlatform memory;
    platform::ScopedPlatform scope;
};

TEST_F(ConfigChoiceTest, RegistryDirectoryWithANewerPreferredFile) {
    SetRegistryDirectory(u"C:\\over");
    AddFileAt(preferredPath, newer);
    const ConfigChoice choice = ExplainConfigChoice(defaultPath);
    EXPECT_EQ(choice.source, ConfigChoice::Source::registry);
    EXPECT_EQ(choice.overrideDirectory, u"C:\\over");
    EXPECT_TRUE(choice.preferredIsCandidate);
    EXPECT_GT(choice.candidateTime, choice.defaultTime);
    EXPECT_EQ(choice.chosenPath, preferredPath);
    const std::string text = ConfigChoiceText(choice);
    // Paths are printed as the system writes them.
    const std::string candidate = PathText(u"C:\\over\\pyxconfigTid.json");
    // rfind with start 0 can match only at the beginning, so the heading and the chosen path must
    // open the text.
    EXPECT_EQ(
        text.rfind("Configuration file the component would read now:\n  " + candidate + "\n", 0),
        0u)
        << text;
    EXPECT_NE(text.find("registry HKCU\\Software\\vorpa\\apps \"configPath\" = \"C:\\over\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("candidate:     " + candidate + " (pyxconfigTid.json exists), time " +
                        FileTimeText(choice.candidateTime)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("the candidate, written later than the default file"), std::string::npos);
}

TEST_F(ConfigChoiceTest, OnlyThePreferredFileIsComparedWhenItExists) {
    SetRegistryDirectory(u"C:\\over\\");
    // The preferred file at 1699999900 is older than the default at 1700000000, and the plain one
    // at 1700000100 is newer. The default still wins, since the mere existence of the preferred
    // file keeps the plain one out of the comparison.
    AddFileAt(preferredPath, older - 100);
    AddFileAt(plainPath, newer);
    const ConfigChoice choice = ExplainConfigChoice(defaultPath);
    EXPECT_TRUE(choice.preferredIsCandidate);
    EXPECT_EQ(choice.chosenPath, defaultPath);
    EXPECT_NE(ConfigChoiceText(choice).find("the default file: the candidate is not written later"),
              std::string::npos);
}

TEST_F(ConfigChoiceTest, SettingsFileWhenTheRegistryHasNoValue) {
    // Section and key differ in case from the printed [data] configPath, and spaces surround the
    // equals sign; the lookup must accept both.
    memory.AddFile(settingsPath, "[Data]\r\nConfigPath = C:\\over\r\n");
    AddFileAt(plainPath, newer);
    const ConfigChoice choice = ExplainConfigChoice(defaultPath);
    EXPECT_EQ(choice.source, ConfigChoice::Source::settingsFile);
    EXPECT_EQ(choice.settingsPath, settingsPath);
    EXPECT_TRUE(choice.settingsHasKey);
    EXPECT_FALSE(choice.preferredIsCandidate);
    EXPECT_EQ(choice.chosenPath, plainPath);
    EXPECT_NE(ConfigChoiceText(choice).find("[data] configPath = \"C:\\over\""), std::string::npos);
    // The lookup leaves the registry as it was: the missing key is not created.
    EXPECT_FALSE(memory.RegistryKeyExists(RegistryRoot::currentUser, appsKey));
}

TEST_F(ConfigChoiceTest, NoOverride) {
    const ConfigChoice choice = ExplainConfigChoice(defaultPath);
    EXPECT_EQ(choice.source, ConfigChoice::Source::none);
    EXPECT_EQ(choice.chosenPath, defaultPath);
    EXPECT_NE(ConfigChoiceText(choice).find("override:      none"), std::string::npos);
}

// The explanation is held against ChooseConfigFile itself instead of fixed paths, so the test
// fails as soon as the two end at different files.
TEST_F(ConfigChoiceTest, TheExplanationEndsWhereTheComponentsChoiceEnds) {
    struct Case {
        std::u16string registryDirectory;  // empty: no value
        std::int64_t preferredTime;        // 0: no file
        std::int64_t plainTime;
    };
    // The third row gives both candidates the default file's own time, a tie; the last pairs a
    // preferred file at that time with a newer plain one.
    const Case cases[] = {
        {u"C:\\over", newer, 0}, {u"C:\\over", 0, newer},     {u"C:\\over", older, older},
        {u"", 0, newer},         {u"C:\\over", older, newer},
    };
    for (const Case& testCase : cases) {
        memory.RemoveEntry(u"C:\\over");
        if (testCase.preferredTime != 0) {
            AddFileAt(preferredPath, testCase.preferredTime);
        }
        if (testCase.plainTime != 0) {
            AddFileAt(plainPath, testCase.plainTime);
        }
        if (!testCase.registryDirectory.empty()) {
            SetRegistryDirectory(testCase.registryDirectory);
        }
        EXPECT_EQ(ExplainConfigChoice(defaultPath).chosenPath, ChooseConfigFile(defaultPath));
    }
}

TEST_F(ConfigChoiceTest, ARejectedSettingsFileIsNamedWithItsLineAndWhy) {
    struct Case {
        const char* bytes;  // null: no file
        const char* rejection;
    };
    // An empty rejection means the file is accepted. In the fourth row the configPath line is well
    // formed, yet the third line, counted from 1, still gets the file rejected.
    const Case cases[] = {
        {nullptr, "it is missing"},
        {"[d", "it is shorter than 3 bytes"},
        {"key=value\n", "it has no \"[\": no section starts"},
        {"[data]\r\nconfigPath=C:\\over\r\njust words\r\n[other]\r\n",
         "line 3 (\"just words\") is neither \"[section]\" nor \"key=value\""},
        {"[data]\nconfigPath=C:\\over\n", ""},
    };
    for (const Case& testCase : cases) {
        memory.RemoveEntry(settingsPath);
        if (testCase.bytes != nullptr) {
            memory.AddFile(settingsPath, testCase.bytes);
        }
        EXPECT_EQ(SettingsFileRejection(settingsPath), testCase.rejection) << testCase.rejection;
    }
    memory.AddFile(settingsPath, "[data]\nno equals sign\n");
    const std::string text = ConfigChoiceText(ExplainConfigChoice(defaultPath));
    EXPECT_NE(text.find("is ignored: line 2 (\"no equals sign\") is neither"), std::string::npos)
        << text;
}

TEST(FileTimeTextTest, LocalDateAndTimeWithTheComparedSeconds) {
    // The sign is inverted in this notation: CET-1 is one hour ahead of UTC. Fixing the zone keeps
    // the expected text independent of the machine's own.
    const testing::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    ASSERT_TRUE(zone.IsSet());
    // 2024-01-15 12:00:00 UTC is 13:00 in Central Europe.
    EXPECT_EQ(FileTimeText(1705320000), "2024-01-15 13:00:00 local (1705320000)");
    // Zero marks a file without a time, so it is not printed as a date in 1970.
    EXPECT_EQ(FileTimeText(0), "0 (missing or unreadable)");
}

TEST(RecordTableTest, LayersWithTheirDrawnStrategy) {
    LayerTable record;
    // The second number of a strategy marks the drawn one: K has it on strategy 2, so the row
    // shows 2 and "b". N has no marked strategy and shows "0 (none)".
    record[u"K"] = LayerEntry{u"K", 3, 1, {{1, 0, u"a", 50}, {2, 1, u"b", 50}}, 0};
    record[u"N"] = LayerEntry{u"N", 1, 0, {{6, 0, u"x", 30}}, 0};
    EXPECT_EQ(RecordTableText(record),
              "  layer  ver  consistent  strategy  name\n"
              "  K      3    1           2         b\n"
              "  N      1    0           0 (none)\n");
    EXPECT_EQ(RecordTableText({}), "  (no layers)\n");
}

}  // namespace
}  // namespace lumenpyx::authoring
