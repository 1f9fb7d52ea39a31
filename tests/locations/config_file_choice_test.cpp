/*
 * Checks which configuration file is chosen: the default one, or one from an override directory
 * named by the registry or, failing that, by a shared settings file. In that directory
 * pyxconfigTid.json is tried before pyxconfig.json, and the candidate wins when its last write is
 * later than the default's. The earlier tests take the steps one by one on a memory platform that
 * each test installs before its first call. The later ones repeat the choice on the real disk and
 * registry, where environment variables come first because the settings path can depend on them.
 */
#include "locations/config_file_choice.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "locations/calendar_time.h"
#include "support/memory_platform.h"
#include "support/registry_fixture.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx {
namespace {

using platform::RegistryRoot;
namespace registry_type = platform::registry_type;

constexpr char16_t appsKey[] = u"Software\\vorpa\\apps";
constexpr char16_t appData[] = u"C:\\Users\\user\\AppData\\Roaming";
// Spells out `appData` plus the fixed tail. Tests that add this file without setting the folder
// rely on the memory platform starting with that same folder.
constexpr char16_t settingsFile[] =
    u"C:\\Users\\user\\AppData\\Roaming\\vorpa\\data\\wallpaper\\interactive.ini";

// The UTF-16LE bytes of the units, as the registry stores a text.
std::string Utf16Bytes(const std::u16string& units) {
    std::string bytes;
    for (char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

struct RegistryCase {
    const char* name;
    std::uint32_t type;
    // Raw bytes rather than text, so that a row can describe a value with a missing terminator or
    // an odd length.
    std::string data;
    bool answered;
    std::u16string text;
};

void PrintTo(const RegistryCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class RegistryValueTest : public ::testing::TestWithParam<RegistryCase> {};

TEST_P(RegistryValueTest, ReadsOnlyWellFormedTexts) {
    const RegistryCase& testCase = GetParam();
    testing::MemoryPlatform memory;
    platform::ScopedPlatform installed(memory);
    memory.SetRegistryValue(RegistryRoot::currentUser, appsKey, u"configPath", testCase.type,
                            testCase.data);

    // Starts out filled so that an answered empty value, as in EmptyText and ZeroBytes, is seen to
    // overwrite it. What a refused read leaves behind is not checked.
    std::u16string out = u"unchanged";
    EXPECT_EQ(ReadConfigPathFromRegistry(u"configPath", out), testCase.answered);
    if (testCase.answered) {
        EXPECT_EQ(out, testCase.text);
    }
    // Counts for refused values too: a wrong type or length must not leave the key open.
    EXPECT_EQ(memory.OpenRegistryKeyCount(), 0u);
}

// The longest text has 259 units, which with its NUL makes 260 units or 520 bytes; one unit more
// is refused, not cut short. A text needs a NUL and an even byte count, though a value of zero
// bytes passes as empty. In OddByteCount the 14 bytes of "C:\cfg" and its NUL get a fifteenth.
// Binary data is refused even when its bytes would form a proper text.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryValueTest,
    ::testing::Values(
        RegistryCase{"String", registry_type::string,
                     Utf16Bytes(std::u16string(u"C:\\cfg") + u'\0'), true, u"C:\\cfg"},
        RegistryCase{"ExpandStringIsNotExpanded", registry_type::expandString,
                     Utf16Bytes(std::u16string(u"%APPDATA%\\cfg") + u'\0'), true,
                     u"%APPDATA%\\cfg"},
        RegistryCase{"EmptyText", registry_type::string, Utf16Bytes(std::u16string(1, u'\0')), true,
                     u""},
        RegistryCase{"ZeroBytes", registry_type::string, "", true, u""},
        RegistryCase{"TextEndsAtTheFirstNul", registry_type::string,
                     Utf16Bytes(std::u16string(u"C:\\cfg") + u'\0' + u"junk" + u'\0'), true,
                     u"C:\\cfg"},
        RegistryCase{"LongestText", registry_type::string,
                     Utf16Bytes(std::u16string(259, u'x') + u'\0'), true,
                     std::u16string(259, u'x')},
        RegistryCase{"TooLong", registry_type::string,
                     Utf16Bytes(std::u16string(260, u'x') + u'\0'), false, u""},
        RegistryCase{"NotNulTerminated", registry_type::string, Utf16Bytes(u"C:\\cfg"), false, u""},
        RegistryCase{"OddByteCount", registry_type::string,
                     Utf16Bytes(std::u16string(u"C:\\cfg") + u'\0') + std::string(1, '\0'), false,
                     u""},
        RegistryCase{"Dword", registry_type::dword, std::string(4, '\0'), false, u""},
        RegistryCase{"Binary", registry_type::binary,
                     Utf16Bytes(std::u16string(u"C:\\cfg") + u'\0'), false, u""}),
    [](const ::testing::TestParamInfo<RegistryCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

// Reading has a side effect: a missing key is created, so it exists afterwards although the read
// still gives no answer.
TEST(RegistryKeyTest, OpensForReadingAndCreatesTheKeyWhenMissing) {
    using Request = testing::MemoryPlatform::RegistryRequest;
    struct Case {
        const char* name;
        bool keyExists;
        std::vector<bool> requestsCreate;
    };
    // An existing key takes one request, a plain open. A missing one takes two, the failed open
    // and then the creation, in that order.
    const Case cases[] = {{"Existing", true, {false}}, {"Missing", false, {false, true}}};
    for (const Case& testCase : cases) {
        testing::MemoryPlatform memory;
        platform::ScopedPlatform installed(memory);
        if (testCase.keyExists) {
            memory.AddRegistryKey(RegistryRoot::currentUser, appsKey);
        }
        std::u16string out;
        EXPECT_FALSE(ReadConfigPathFromRegistry(u"configPath", out)) << testCase.name;
        EXPECT_TRUE(memory.RegistryKeyExists(RegistryRoot::currentUser, appsKey)) << testCase.name;
        const std::vector<Request> requests = memory.RegistryRequests();
        // Stops here on a mismatch, since the loop below indexes the expected list by the number
        // of actual requests.
        ASSERT_EQ(requests.size(), testCase.requestsCreate.size()) << testCase.name;
        for (std::size_t index = 0; index < requests.size(); ++index) {
            EXPECT_EQ(requests[index].create, testCase.requestsCreate[index]) << testCase.name;
            EXPECT_EQ(requests[index].root, RegistryRoot::currentUser) << testCase.name;
            EXPECT_EQ(requests[index].subKey, appsKey) << testCase.name;
            // 0x2001F is 0x20019 with the bits 0x6 added, so creation asks for wider access than
            // the open, and an existing key is not asked for more than it needs.
            EXPECT_EQ(requests[index].access, requests[index].create ? 0x2001Fu : 0x20019u)
                << testCase.name;
        }
        EXPECT_EQ(memory.OpenRegistryKeyCount(), 0u) << testCase.name;
    }
}

TEST(RegistryKeyTest, KeyNeitherOpenedNorCreatedLeavesTheAnswerToTheSettingsFile) {
    testing::MemoryPlatform memory;
    platform::ScopedPlatform installed(memory);
    // Both refusals are needed: with the open alone refused, the creation could still deliver a
    // key.
    memory.RefuseRegistryAccess(RegistryRoot::currentUser, appsKey,
                                platform::registry_access::read);
    memory.RefuseRegistryCreate(RegistryRoot::currentUser, appsKey);
    memory.AddFile(settingsFile, "[data]\nconfigPath=C:\\from-settings\n");

    std::u16string out;
    EXPECT_FALSE(ReadConfigPathFromRegistry(u"configPath", out));
    // The registry's failure counts as "no answer" and not as an error, so the settings file gets
    // its turn.
    ASSERT_TRUE(ReadConfigPath(u"configPath", u"", out));
    EXPECT_EQ(out, u"C:\\from-settings");
}

struct SourceCase {
    const char* name;
    // An empty optional and an optional holding u"" are different cases: the first stores no
    // value, the second stores a value without text, which counts as an answer.
    std::optional<std::u16string> registryText;  // a REG_SZ value; empty: no value
    bool registryNumeric;                        // a REG_DWORD value instead
    std::optional<std::string> settings;         // the settings file's bytes; empty: no file
    bool answered;
    std::u16string out;
};

void PrintTo(const SourceCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class ConfigPathSourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(ConfigPathSourceTest, RegistryFirstThenTheSettingsFile) {
    const SourceCase& testCase = GetParam();
    testing::MemoryPlatform memory;
    platform::ScopedPlatform installed(memory);
    // Added up front so that rows without a registry value test a missing value, not a missing
    // key.
    memory.AddRegistryKey(RegistryRoot::currentUser, appsKey);
    if (testCase.registryText) {
        memory.SetRegistryString(RegistryRoot::currentUser, appsKey, u"configPath",
                                 *testCase.registryText);
    }
    if (testCase.registryNumeric) {
        // The number is of no account; the type alone makes the value unusable as a path.
        memory.SetRegistryDword(RegistryRoot::currentUser, appsKey, u"configPath", 7);
    }
    if (testCase.settings) {
        memory.AddFile(settingsFile, *testCase.settings);
    }

    std::u16string out;
    // The fallback differs from the texts in the table, so a result of "fallback" can have come
    // from nowhere else. `out` is compared only when an answer is expected.
    ASSERT_EQ(ReadConfigPath(u"configPath", u"fallback", out), testCase.answered);
    if (testCase.answered) {
        EXPECT_EQ(out, testCase.out);
    }
}

// The fallback is given when the settings file can be read but lacks the section or the key.
// Without a file, or with one that is rejected, there is no answer at all. The "; comment" line
// rejects the whole file, even though configPath stands before it. Section and key match in any
// letter case, and the blanks around "=" and the carriage return are dropped.
INSTANTIATE_TEST_SUITE_P(
    Sources, ConfigPathSourceTest,
    ::testing::Values(SourceCase{"RegistryAnswers", u"C:\\reg", false, "[data]\nconfigPath=C:\\ini",
                                 true, u"C:\\reg"},
                      SourceCase{"EmptyRegistryTextAnswers", u"", false,
                                 "[data]\nconfigPath=C:\\ini", true, u""},
                      SourceCase{"NumericRegistryValueLeavesItToTheSettings", std::nullopt, true,
                                 "[data]\nconfigPath=C:\\ini", true, u"C:\\ini"},
                      SourceCase{"SettingsAnswerWithoutRegardToCase", std::nullopt, false,
                                 "[Data]\r\nConfigPath = E:\\x\r\n", true, u"E:\\x"},
                      SourceCase{"SettingsWithoutTheKeyGiveTheFallback", std::nullopt, false,
                                 "[data]\nother=1\n", true, u"fallback"},
                      SourceCase{"SettingsWithoutSectionDataGiveTheFallback", std::nullopt, false,
                                 "[other]\nconfigPath=C:\\ini\n", true, u"fallback"},
                      SourceCase{"RejectedSettingsDoNotAnswer", std::nullopt, false,
                                 "[data]\nconfigPath=C:\\ini\n; comment\n", false, u""},
                      SourceCase{"NothingAnswers", std::nullopt, false, std::nullopt, false, u""}),
    [](const ::testing::TestParamInfo<SourceCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

TEST(SharedSettingsPathTest, LiesUnderTheRoamingApplicationDataFolder) {
    testing::MemoryPlatform memory;
    platform::ScopedPlatform installed(memory);
    memory.SetRoamingAppDataFolder(std::u16string(appData));
    EXPECT_EQ(SharedSettingsPath(), settingsFile);
    // Without a roaming folder the fixed tail remains, so the result starts with a backslash and
    // is not empty.
    memory.SetRoamingAppDataFolder(std::nullopt);
    EXPECT_EQ(SharedSettingsPath(), u"\\vorpa\\data\\wallpaper\\interactive.ini");
}

TEST(LastWriteTimeTest, AnswersTheUtcFieldsAsAJTimeOrZero) {
    // The third number is the day of the week and the fourth the day of the month: Monday the
    // 15th.
    const platform::CalendarFields written{2024, 7, 1, 15, 13, 45, 30, 999};
    testing::MemoryPlatform memory;
    platform::ScopedPlatform installed(memory);
    memory.SetUtcOffsetSeconds(3600);
    memory.AddFile(u"C:\\d\\file.json", "{}");
    memory.SetLastWriteUtc(u"C:\\d\\file.json", written);
    memory.AddFile(u"C:\\d\\unconvertible.json", "{}");
    memory.SetLastWriteUtc(u"C:\\d\\unconvertible.json", std::nullopt);
    memory.AddDirectory(u"C:\\d\\folder");

    EXPECT_EQ(LastWriteTime(u"C:\\d\\file.json"), JTime(2024, 7, 15, 13, 45, 30).time);
    // The UTC fields are converted as if they were local time, so the zone's 3600 seconds come off
    // 1721051130. With one offset for both files the shift is equal and their order stays the
    // same.
    EXPECT_EQ(LastWriteTime(u"C:\\d\\file.json"), 1721051130 - 3600);
    // Zero stands for "no usable time" and is lower than the time of a real file here, which is
    // how an existing candidate wins over a missing default.
    EXPECT_EQ(LastWriteTime(u""), 0);
    EXPECT_EQ(LastWriteTime(u"C:\\d\\missing.json"), 0);
    EXPECT_EQ(LastWriteTime(u"C:\\d\\folder"), 0);
    EXPECT_EQ(LastWriteTime(u"C:\\d\\unconvertible.json"), 0);
}

// One choice over the default file and the override directory's two files, with their times
// relative to the default file's; the override directory comes from the registry.
enum class Chosen { defaultFile, preferredFile, plainFile };

struct ChoiceCase {
    const char* name;
    std::optional<std::u16string> overrideDirectory;  // the registry's text; empty: no answer
    // Ages count back from `now` in the test, so a larger number means an older file.
    std::optional<int> defaultAge;                    // seconds, empty: no default file
    std::optional<int> preferredAge;
    bool preferredIsDirectory;
    std::optional<int> plainAge;
    Chosen chosen;
};

void PrintTo(const ChoiceCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class ConfigChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ConfigChoiceTest, ChoosesTheNewerFile) {
    const ChoiceCase& testCase = GetParam();
    const std::u16string defaultPath = u"C:\\app\\data\\pyxconfig.json";
    // Rows without an override still get their files under C:\cfg, which shows that newer files
    // there are ignored when nothing names the directory.
    const std::u16string directory = testCase.overrideDirectory.value_or(u"C:\\cfg");
    // A separator is added unless the text already ends in one of either kind: "D:/cfg/" stays as
    // it is, "C:\cfg" gains a backslash. An empty text turns into a lone backslash, the root.
    const std::u16string separated =
        !directory.empty() && (directory.back() == u'/' || directory.back() == u'\\')
            ? directory
            : directory + u"\\";
    const std::u16string preferred = separated + u"pyxconfigTid.json";
    const std::u16string plain = separated + u"pyxconfig.json";
    const std::int64_t now = 1700000000;

    testing::MemoryPlatform memory;
    platform::ScopedPlatform installed(memory);
    memory.AddRegistryKey(RegistryRoot::currentUser, appsKey);
    if (testCase.overrideDirectory) {
        memory.SetRegistryString(RegistryRoot::currentUser, appsKey, u"configPath",
                                 *testCase.overrideDirectory);
    }
    // An empty age leaves the file out altogether, while an age of 10 writes it with a last write
    // time of 1699999990.
    const auto addFile = [&](const std::u16string& path, std::optional<int> age) {
        if (age) {
            memory.AddFile(path, "{}");
            memory.SetLastWriteUtc(path, testing::MemoryPlatform::CalendarFieldsOf(now - *age));
        }
    };
    addFile(defaultPath, testCase.defaultAge);
    addFile(preferred, testCase.preferredAge);
    addFile(plain, testCase.plainAge);
    // Puts a directory where the preferred file would be, to show that its name alone does not
    // make it a candidate.
    if (testCase.preferredIsDirectory) {
        memory.AddDirectory(preferred);
    }

    const std::u16string expected = testCase.chosen == Chosen::defaultFile     ? defaultPath
                                    : testCase.chosen == Chosen::preferredFile ? preferred
                                                                               : plain;
    EXPECT_EQ(ChooseConfigFile(defaultPath), expected);
}

// The candidate is settled before times are compared. With ages of 90 for the preferred file and
// 60 for the default, the default wins, although the plain file is just 10 seconds old. The
// comparison is strict: 60 against 60 keeps the default, as does 61. With no file at all, the
// default path is still returned.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigChoiceTest,
    ::testing::Values(
        ChoiceCase{"NewerPlain", u"C:\\cfg", 60, std::nullopt, false, 10, Chosen::plainFile},
        ChoiceCase{"SlashEndedDirectory", u"D:/cfg/", 60, std::nullopt, false, 10,
                   Chosen::plainFile},
        ChoiceCase{"PreferredOverNewerPlain", u"C:\\cfg", 60, 30, false, 10, Chosen::preferredFile},
        ChoiceCase{"OlderPreferredHidesNewerPlain", u"C:\\cfg", 60, 90, false, 10,
                   Chosen::defaultFile},
        ChoiceCase{"PreferredDirectoryIsPassedOver", u"C:\\cfg", 60, std::nullopt, true, 10,
                   Chosen::plainFile},
        ChoiceCase{"EqualTimesKeepTheDefault", u"C:\\cfg", 60, std::nullopt, false, 60,
                   Chosen::defaultFile},
        ChoiceCase{"OlderPlainKeepsTheDefault", u"C:\\cfg", 60, std::nullopt, false, 61,
                   Chosen::defaultFile},
        ChoiceCase{"NoDefaultFile", u"C:\\cfg", std::nullopt, std::nullopt, false, 10,
                   Chosen::plainFile},
        ChoiceCase{"NoFileAtAll", u"C:\\cfg", std::nullopt, std::nullopt, false, std::nullopt,
                   Chosen::defaultFile},
        ChoiceCase{"NoCandidate", u"C:\\cfg", 60, std::nullopt, false, std::nullopt,
                   Chosen::defaultFile},
        ChoiceCase{"NoOverrideDirectory", std::nullopt, 60, 10, false, 10, Chosen::defaultFile},
        ChoiceCase{"EmptyOverrideDirectoryMeansTheRoot", u"", 60, std::nullopt, false, 10,
                   Chosen::plainFile}),
    [](const ::testing::TestParamInfo<ChoiceCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

// The empty text counts as an answer and points to the root, where no candidate exists, so the
// default stays. Had the settings file been read, the file in C:\cfg would win, being 100 seconds
// newer.
TEST(ConfigChoiceTest, EmptyRegistryTextLeavesTheSettingsFileUnread) {
    testing::MemoryPlatform memory;
    platform::ScopedPlatform installed(memory);
    memory.SetRegistryString(RegistryRoot::currentUser, appsKey, u"configPath", u"");
    memory.AddFile(settingsFile, "[data]\nconfigPath=C:\\cfg\n");
    memory.AddFile(u"C:\\app\\data\\pyxconfig.json", "{}");
    memory.SetLastWriteUtc(u"C:\\app\\data\\pyxconfig.json",
                           testing::MemoryPlatform::CalendarFieldsOf(1700000000));
    memory.AddFile(u"C:\\cfg\\pyxconfig.json", "{}");
    memory.SetLastWriteUtc(u"C:\\cfg\\pyxconfig.json",
                           testing::MemoryPlatform::CalendarFieldsOf(1700000100));

    EXPECT_EQ(ChooseConfigFile(u"C:\\app\\data\\pyxconfig.json"), u"C:\\app\\data\\pyxconfig.json");
}

// The same choice on the real disk, with times set on the files, the override directory named
// by the settings file. The registry value stays absent, so the settings file decides.
class RealConfigChoiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Keeps a direct native run away from the user's own folders; the Windows backend
        // asks the shell instead, inside the test's private prefix.
        SetVariable("XDG_CONFIG_HOME=" + (directory.Path() / "config").string());
        SetVariable("LUMENPYX_REGISTRY=" + (directory.Path() / "registry.reg").string());
        // Asked for after both variables are set, since the result may depend on XDG_CONFIG_HOME.
        settingsPath = OnDisk(SharedSettingsPath());
        std::filesystem::create_directories(settingsPath.parent_path());
        std::filesystem::create_directories(directory.Path() / "data");
        std::filesystem::create_directories(directory.Path() / "override");
        // The stream is a temporary, so the file is closed at the end of this statement, before a
        // test reads it. Binary mode keeps the line ends as written.
        std::ofstream(settingsPath, std::ios::binary)
            << "[data]\nconfigPath=" << (directory.Path() / "override").string() << "\n";
    }
    // The settings file may lie outside the temporary directory, where the shell names the folder,
    // so it is removed by its own path.
    void TearDown() override { std::filesystem::remove(settingsPath); }

    static void SetVariable(const std::string& assignment) {
        // putenv keeps the text it is given.
        static std::vector<std::string> storage;
        // Keeps the strings in place: growing the vector would move short texts, which are stored
        // inside the string object, while the environment still points to them. Each SetUp adds
        // two, so sixteen places last for eight tests in one process.
        storage.reserve(16);
        storage.push_back(assignment);
        putenv(storage.back().data());
    }

    // The component's separators as the file system here takes them.
    static std::filesystem::path OnDisk(std::u16string path) {
        // Outside Windows a backslash is an ordinary character in a file name, so without this the
        // whole text would be a single component.
        for (char16_t& unit : path) {
            if (unit == u'\\') {
                unit = u'/';
            }
        }
        return std::filesystem::path(path);
    }

    void WriteFile(const std::filesystem::path& path, std::filesystem::file_time_type time) {
        // Written and closed before the time is set, as a later write would replace that time with
        // the current one.
        std::ofstream(path, std::ios::binary) << "{}";
        std::filesystem::last_write_time(path, time);
    }

    testing::ScopedTemporaryDirectory directory;
    std::filesystem::path settingsPath;
};

// A candidate has to be newer by the whole second. SameSecond puts the default at 200 ms and the
// candidate at 700 ms of one second, and the default stays; 2700 ms falls two seconds later and
// wins. A missing default loses even to a candidate dated before the base second.
TEST_F(RealConfigChoiceTest, ComparesWholeSecondsOfTheLastWriteTimes) {
    using namespace std::chrono_literals;
    enum class Candidate { plain, preferred, preferredDirectoryAndPlain };
    struct Case {
        const char* name;
        Candidate candidate;
        std::chrono::milliseconds candidateTime;  // after the default file's whole second
        bool defaultExists;
        bool candidateChosen;
    };
    const Case cases[] = {
        {"NewerPlain", Candidate::plain, 2700ms, true, true},
        {"SameSecond", Candidate::plain, 700ms, true, false},
        {"OlderPlain", Candidate::plain, -2000ms, true, false},
        {"NewerPreferred", Candidate::preferred, 2700ms, true, true},
        {"PreferredDirectory", Candidate::preferredDirectoryAndPlain, 2700ms, true, true},
        {"NoDefault", Candidate::plain, -2000ms, false, true},
    };
    std::u16string registryText;
    ASSERT_FALSE(ReadConfigPathFromRegistry(u"configPath", registryText))
        << "a configPath value left in the registry hides the settings file";
    const std::filesystem::path defaultFile = directory.Path() / "data" / "pyxconfig.json";
    const std::filesystem::path override = directory.Path() / "override";
    // Rounded down so that the offsets of 200 and 700 ms fall within one second. From an arbitrary
    // base such as x.5 they would land on either side of a boundary.
    const auto second = std::chrono::floor<std::chrono::seconds>(
        std::filesystem::file_time_type::clock::now() - 24h);
    for (const Case& testCase : cases) {
        // Clears what the previous row left: a leftover pyxconfigTid.json would hide the plain
        // file, and a leftover default would spoil NoDefault.
        std::filesystem::remove_all(override);
        std::filesystem::remove(defaultFile);
        std::filesystem::create_directories(override);
        if (testCase.defaultExists) {
            WriteFile(defaultFile, second + 200ms);
        }
        std::filesystem::path candidate = override / "pyxconfig.json";
        if (testCase.candidate == Candidate::preferred) {
            candidate = override / "pyxconfigTid.json";
        }
        if (testCase.candidate == Candidate::preferredDirectoryAndPlain) {
            // Only the preferred name becomes a directory; `candidate` stays the plain file, which
            // must be chosen past it.
            std::filesystem::create_directory(override / "pyxconfigTid.json");
        }
        WriteFile(candidate, second + testCase.candidateTime);

        // Appended without a separator, so Text() has to end in one.
        const std::u16string defaultText = directory.Text() + u"data\\pyxconfig.json";
        const std::u16string chosen = ChooseConfigFile(defaultText);
        if (testCase.candidateChosen) {
            // The chosen path mixes the directory from the settings file with the component's own
            // backslash, so both sides are brought to one form first. The default comes back
            // exactly as passed and is compared as text.
            EXPECT_EQ(OnDisk(chosen).lexically_normal(), candidate.lexically_normal())
                << testCase.name;
        } else {
            EXPECT_EQ(chosen, defaultText) << testCase.name;
        }
    }
}

// The registry's value on the real backends, beside a settings file that names another
// directory; both directories hold a configuration newer than the default one.
TEST_F(RealConfigChoiceTest, RegistryTextsAnswerAndOtherValuesLeaveItToTheSettingsFile) {
    enum class Source { registryDirectory, settingsDirectory, defaultFile };
    const std::filesystem::path registryDirectory = directory.Path() / "registry-override";
    const std::u16string registryText = registryDirectory.u16string();
    // A quoted text in a .reg file treats the backslash as an escape, so each one is doubled.
    std::u16string escaped;
    for (const char16_t unit : registryText) {
        escaped += unit == u'\\' ? std::u16string(u"\\\\") : std::u16string(1, unit);
    }
    // Writes the text as the comma-separated hex bytes that hex(2) expects, low byte first: u'C'
    // gives 43,00.
    std::u16string expandData;
    // The terminator is part of the data here and has to be written out as 00,00, unlike in the
    // quoted form.
    for (const char16_t unit : registryText + u'\0') {
        for (const int byte : {unit & 0xFF, unit >> 8}) {
            const char16_t digits[] = u"0123456789abcdef";
            expandData += std::u16string(expandData.empty() ? u"" : u",") + digits[byte >> 4] +
                          digits[byte & 0xF];
        }
    }
    struct Case {
        const char* name;
        std::u16string value;  // as the .reg file writes it after "configPath"=
        Source chosen;
    };
    // EmptyText ends with the default, not with the settings directory, because the empty text is
    // an answer; the case counts on no configuration file at the root. The number and the text of
    // 260 units are no answers, so the settings file decides.
    const Case cases[] = {
        {"Text", u"\"" + escaped + u"\"", Source::registryDirectory},
        {"ExpandText", u"hex(2):" + expandData, Source::registryDirectory},
        {"EmptyText", u"\"\"", Source::defaultFile},
        {"Dword", u"dword:00000007", Source::settingsDirectory},
        {"TooLong", u"\"" + std::u16string(260, u'x') + u"\"", Source::settingsDirectory},
    };

    using namespace std::chrono_literals;
    // Both override files are dated one hour after the default and equal to each other, so the
    // source of the directory decides the result, not the age of the files.
    const auto older = std::filesystem::file_time_type::clock::now() - 48h;
    const std::filesystem::path defaultFile = directory.Path() / "data" / "pyxconfig.json";
    WriteFile(defaultFile, older);
    std::filesystem::create_directories(registryDirectory);
    WriteFile(registryDirectory / "pyxconfig.json", older + 1h);
    WriteFile(directory.Path() / "override" / "pyxconfig.json", older + 1h);
    const std::u16string defaultText = directory.Text() + u"data\\pyxconfig.json";

    for (const Case& testCase : cases) {
        const std::filesystem::path regFile = directory.Path() / "values.reg";
        // UTF-16LE with a byte order mark, as regedit exports: Windows reads hex(2) data as
        // UTF-16 only in such a file.
        std::ofstream(regFile, std::ios::binary | std::ios::trunc)
            << "\xFF\xFE"
            << Utf16Bytes(
                   u"Windows Registry Editor Version 5.00\r\n\r\n"
                   u"[HKEY_CURRENT_USER\\Software\\vorpa\\apps]\r\n"
                   u"\"configPath\"=" +
                   testCase.value + u"\r\n");
        // Built after the .reg file has been closed, and anew for each row, so its lifetime ends
        // before the next row rewrites that file.
        testing::RegistryFixture registry(regFile, "Software\\vorpa\\apps");
        // A failed import would leave the registry without the value, and the row would then test
        // the settings file.
        ASSERT_TRUE(registry.Imported()) << testCase.name;

        const std::filesystem::path chosen =
            OnDisk(ChooseConfigFile(defaultText)).lexically_normal();
        const std::filesystem::path expected =
            testCase.chosen == Source::registryDirectory ? registryDirectory / "pyxconfig.json"
            : testCase.chosen == Source::settingsDirectory
                ? directory.Path() / "override" / "pyxconfig.json"
                : OnDisk(defaultText);
        EXPECT_EQ(chosen, expected.lexically_normal()) << testCase.name;
    }
}

}  // namespace
}  // namespace lumenpyx
