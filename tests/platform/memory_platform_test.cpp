// The logic of the in-memory platform that other tests rely on.
#include "support/memory_platform.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumenpyx::testing {
namespace {

using platform::BrokenDownTime;
using platform::CalendarFields;
using platform::ReadFileStatus;
using platform::RegistryQueryStatus;
using platform::RegistryRoot;
using platform::ReplaceFileResult;
using platform::ReplaceStep;
namespace registry_access = platform::registry_access;

// Takes the year and month as people write them and stores years since 1900 and months from 0.
// Nothing is range-checked, so a month of 19 is stored as 18 and reaches the conversion as it is.
BrokenDownTime Fields(int year, int month, int day, int hour, int minute, int second) {
    BrokenDownTime time;
    time.year = year - 1900;
    time.month = month - 1;
    time.dayOfMonth = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

TEST(MemoryPlatformTest, CalendarFieldsOfSeconds) {
    struct CalendarCase {
        std::int64_t seconds;
        CalendarFields fields;
    };
    // The third field is the day of the week, counted from Sunday as 0: the first day of 1970 was
    // a Thursday, 4. The second case is the leap day of 2000, a year divisible by 400, and the
    // last is the final second of the year 3000.
    const CalendarCase cases[] = {
        {0, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {951825600, {2000, 2, 2, 29, 12, 0, 0, 0}},
        {1719831600, {2024, 7, 1, 1, 11, 0, 0, 0}},
        {32535215999, {3000, 12, 3, 31, 23, 59, 59, 0}},
    };
    for (const CalendarCase& calendarCase : cases) {
        SCOPED_TRACE(calendarCase.seconds);
        // The function is static, so the answer depends on the seconds alone and no offset or
        // clock set on a platform object enters into it.
        const CalendarFields fields = MemoryPlatform::CalendarFieldsOf(calendarCase.seconds);
        EXPECT_EQ(fields.year, calendarCase.fields.year);
        EXPECT_EQ(fields.month, calendarCase.fields.month);
        EXPECT_EQ(fields.dayOfWeek, calendarCase.fields.dayOfWeek);
        EXPECT_EQ(fields.day, calendarCase.fields.day);
        EXPECT_EQ(fields.hour, calendarCase.fields.hour);
        EXPECT_EQ(fields.minute, calendarCase.fields.minute);
        EXPECT_EQ(fields.second, calendarCase.fields.second);
    }
}

TEST(MemoryPlatformTest, LocalTimeToSecondsWithAFixedOffset) {
    MemoryPlatform platform;
    // A positive offset lies ahead of UTC and is subtracted: 12:00 local time on 1 July 2024 is
    // 11:00 UTC, 1719831600.
    platform.SetUtcOffsetSeconds(3600);
    struct ConversionCase {
        const char* label;
        BrokenDownTime time;
        std::int64_t seconds;
    };
    BrokenDownTime daylight = Fields(2024, 7, 1, 12, 0, 0);
    // Declared daylight time takes off one more hour: 1719831600 - 3600 = 1719828000. The first
    // case has the same date without the flag, so the season alone changes nothing.
    daylight.daylightSaving = 1;
    // Fields out of range carry over: 31 June becomes 1 July, hour -12 of 2 July becomes noon of 1
    // July, and month 19 of 2023 becomes July 2024. The largest answer is 07:59:59 UTC on 1
    // January 3001; one second more gives -1. The case before 1970 also gives -1, which is the
    // error answer and the plain arithmetic at once.
    const ConversionCase cases[] = {
        {"summer at the fixed offset", Fields(2024, 7, 1, 12, 0, 0), 1719831600},
        {"declared daylight time", daylight, 1719828000},
        {"day past the month's end", Fields(2024, 6, 31, 12, 0, 0), 1719831600},
        {"negative fields", Fields(2024, 7, 2, -12, 0, 0), 1719831600},
        {"thirteenth month", Fields(2023, 19, 1, 12, 0, 0), 1719831600},
        {"first moment", Fields(1970, 1, 1, 1, 0, 0), 0},
        {"before 1970", Fields(1970, 1, 1, 0, 59, 59), -1},
        {"largest answer", Fields(3001, 1, 1, 8, 59, 59), 32535244799},
        {"past the largest answer", Fields(3001, 1, 1, 9, 0, 0), -1},
    };
    for (const ConversionCase& conversionCase : cases) {
        SCOPED_TRACE(conversionCase.label);
        EXPECT_EQ(platform.LocalTimeToSeconds(conversionCase.time), conversionCase.seconds);
    }
}

TEST(MemoryPlatformTest, PathsMatchAcrossCaseAndSeparators) {
    MemoryPlatform platform;
    // Adding a file also makes its folders, which is why the attribute queries below find
    // "C:\\data" and the drive root without any AddDirectory.
    platform.AddFile(u"C:\\Data\\Record.json", "bytes");
    std::string bytes;
    EXPECT_EQ(platform.ReadWholeFile(u"c:/data/RECORD.JSON", 100, bytes), ReadFileStatus::ok);
    EXPECT_EQ(bytes, "bytes");
    // Other case and a trailing separator must still lead to the same folder.
    ASSERT_TRUE(platform.QueryAttributes(u"C:\\data\\"));
    EXPECT_TRUE(platform.QueryAttributes(u"C:\\data\\")->directory);
    EXPECT_TRUE(platform.QueryAttributes(u"C:\\"));

    // "Data Old" begins with the same letters as "Data". Removing the folder has to match whole
    // path parts, or this file would vanish with it.
    platform.AddFile(u"C:\\Data Old\\kept.json", "kept");
    // Removing a folder takes its content along: the record inside is gone as well.
    platform.RemoveEntry(u"C:\\DATA");
    EXPECT_FALSE(platform.QueryAttributes(u"C:\\data"));
    EXPECT_FALSE(platform.FileBytes(u"C:\\data\\record.json"));
    EXPECT_EQ(platform.FileBytes(u"C:\\Data Old\\kept.json"), "kept");
}

TEST(MemoryPlatformTest, FilesRefuseWhatTheRealSystemRefuses) {
    MemoryPlatform platform;
    platform.AddFile(u"C:\\d\\locked.json", "old");
    platform.SetLocked(u"C:\\d\\locked.json", true);
    platform.AddFile(u"C:\\d\\readonly.json", "old");
    platform.SetReadOnly(u"C:\\d\\readonly.json", true);
    platform.AddFile(u"C:\\d\\big.json", "small");
    // The reported size of 1000 stands against five stored bytes. A limit of 999 fails the size
    // check; a limit of 1000 passes it, and then the read itself fails. This gives tests a way to
    // reach readFailed.
    platform.SetReportedSize(u"C:\\d\\big.json", 1000);

    std::string bytes;
    EXPECT_EQ(platform.ReadWholeFile(u"C:\\d\\locked.json", 100, bytes),
              ReadFileStatus::cannotOpen);
    // Read-only blocks writing only, while a locked file cannot even be read.
    EXPECT_EQ(platform.ReadWholeFile(u"C:\\d\\readonly.json", 100, bytes), ReadFileStatus::ok);
    EXPECT_EQ(platform.ReadWholeFile(u"C:\\d\\big.json", 999, bytes), ReadFileStatus::tooLarge);
    EXPECT_EQ(platform.ReadWholeFile(u"C:\\d\\big.json", 1000, bytes), ReadFileStatus::readFailed);
    EXPECT_FALSE(platform.ReplaceFile(u"C:\\d\\locked.json", "new"));
    EXPECT_FALSE(platform.ReplaceFile(u"C:\\d\\readonly.json", "new"));
    EXPECT_FALSE(platform.ReplaceFile(u"C:\\missing\\x.json", "new"));
    EXPECT_EQ(platform.OpenAppendFile(u"C:\\d\\readonly.json", false), nullptr);
    // Looks at the stored bytes after both refusals, the replacement and the append, to show that
    // neither changed them.
    EXPECT_EQ(platform.FileBytes(u"C:\\d\\readonly.json"), "old");
    EXPECT_FALSE(platform.FileBytes(u"C:\\missing\\x.json"));
    // As on the real disk, a missing parent is not created and an existing folder is a failure.
    EXPECT_FALSE(platform.CreateDirectory(u"C:\\missing\\inner"));
    EXPECT_TRUE(platform.CreateDirectory(u"C:\\d\\inner"));
    EXPECT_FALSE(platform.CreateDirectory(u"C:\\d\\inner"));
}

TEST(MemoryPlatformTest, RefusedReplacementsNameTheStepAndTheWindowsCode) {
    MemoryPlatform platform;
    platform.AddFile(u"C:\\d\\locked.json", "old");
    platform.SetLocked(u"C:\\d\\locked.json", true);
    platform.AddFile(u"C:\\d\\readonly.json", "old");
    platform.SetReadOnly(u"C:\\d\\readonly.json", true);
    platform.AddDirectory(u"C:\\d\\folder.json");
    struct Case {
        const char16_t* path;
        ReplaceStep step;
        std::uint32_t systemError;
    };
    // The codes are those of Windows on every build: 3 for a path not found, 32 for a sharing
    // violation, 5 for access denied. A missing folder already fails at the temporary file, the
    // others at the replacement. The last case shows that success leaves no step and the code 0.
    for (const Case& test : {
             Case{u"C:\\missing\\x.json", ReplaceStep::temporaryFile, 3},
             Case{u"C:\\d\\locked.json", ReplaceStep::replace, 32},
             Case{u"C:\\d\\readonly.json", ReplaceStep::replace, 5},
             Case{u"C:\\d\\folder.json", ReplaceStep::replace, 5},
             Case{u"C:\\d\\new.json", ReplaceStep::none, 0},
         }) {
        const ReplaceFileResult result = platform.ReplaceFile(test.path, "new");
        EXPECT_EQ(result.failedStep, test.step) << test.systemError;
        EXPECT_EQ(result.systemError, test.systemError) << test.systemError;
    }
}

TEST(MemoryPlatformTest, AppendFilesWriteIntoTheFileTheTestReads) {
    MemoryPlatform platform;
    platform.AddFile(u"C:\\log\\a.log", "old\n");
    std::unique_ptr<platform::AppendFile> appending =
        platform.OpenAppendFile(u"C:\\log\\a.log", false);
    ASSERT_NE(appending, nullptr);
    EXPECT_TRUE(appending->Write("new\n"));
    // Read without a Flush and with the file still open: a write shows in the stored file at once.
    EXPECT_EQ(platform.FileBytes(u"C:\\log\\a.log"), "old\nnew\n");
    // Opens the file a second time while the first handle is still there; the earlier writer does
    // not block it.
    std::unique_ptr<platform::AppendFile> truncating =
        platform.OpenAppendFile(u"C:\\log\\a.log", true);
    ASSERT_NE(truncating, nullptr);
    // The file is empty but present; for a missing file FileBytes gives no value at all.
    EXPECT_EQ(platform.FileBytes(u"C:\\log\\a.log"), "");
}

TEST(MemoryPlatformTest, ExecutablePathLengthSemantics) {
    MemoryPlatform platform;
    std::u16string path;
    platform.SetExecutablePath(u"C:\\apps\\host.exe");
    // The answer counts characters without the closing zero: 3 for "C:\\", 5 for "apps\\" and 8
    // for "host.exe" make 16.
    EXPECT_EQ(platform.ExecutablePath(path), 16u);
    EXPECT_EQ(path, u"C:\\apps\\host.exe");

    // This path has 3 + 300 + 4 = 307 characters, more than the 260 places on offer. The answer is
    // then 260 and the text its first 259 characters, with one place going to the closing zero.
    const std::u16string longPath = u"C:\\" + std::u16string(300, u'a') + u".exe";
    platform.SetExecutablePath(longPath);
    EXPECT_EQ(platform.ExecutablePath(path), 260u);
    EXPECT_EQ(path, longPath.substr(0, 259));

    // The longest path that fits whole. It answers 259, so an answer of 260 always means a path
    // cut short.
    platform.SetExecutablePath(std::u16string(259, u'b'));
    EXPECT_EQ(platform.ExecutablePath(path), 259u);

    // An answer of 0 stands for failure, and the text of the call before must not remain in the
    // string.
    platform.ForceExecutablePathAnswer(0);
    EXPECT_EQ(platform.ExecutablePath(path), 0u);
    EXPECT_EQ(path, u"");
}

TEST(MemoryPlatformTest, RegistryNamesIgnoreCaseAndRefusalsHold) {
    MemoryPlatform platform;
    platform.SetRegistryString(RegistryRoot::currentUser, u"Software\\vorpa\\apps", u"configPath",
                               u"C:\\cfg");
    // Refuses one kind of access and leaves the key otherwise usable, unlike the refused creation
    // on the next line.
    platform.RefuseRegistryAccess(RegistryRoot::localMachine, u"Software\\Switch",
                                  registry_access::write);
    platform.RefuseRegistryCreate(RegistryRoot::currentUser, u"Software\\NoCreate");

    const std::optional<platform::RegistryKey> opened = platform.OpenRegistryKey(
        RegistryRoot::currentUser, u"SOFTWARE\\Vorpa\\APPS", registry_access::read);
    ASSERT_TRUE(opened.has_value());
    const platform::RegistryKey key = *opened;
    platform::RegistryValue value;
    // The size is in bytes and includes the closing zero: six characters and the zero, two bytes
    // each, make 14.
    EXPECT_EQ(platform.QueryRegistryValue(key, u"CONFIGPATH", 520, value), RegistryQueryStatus::ok);
    EXPECT_EQ(value.size, 14u);
    // One byte too few gives moreData, and the size still tells the 14 bytes that are needed, so a
    // caller can try again with enough room.
    EXPECT_EQ(platform.QueryRegistryValue(key, u"configPath", 13, value),
              RegistryQueryStatus::moreData);
    EXPECT_EQ(value.size, 14u);
    // The count of open keys lets a test see whether the code it runs closes each key it opened.
    EXPECT_EQ(platform.OpenRegistryKeyCount(), 1u);
    platform.CloseRegistryKey(key);
    EXPECT_EQ(platform.OpenRegistryKeyCount(), 0u);

    // Asking for read and write together is refused because write is among them; the same key with
    // read alone is granted next.
    EXPECT_FALSE(platform
                     .CreateRegistryKey(RegistryRoot::localMachine, u"software\\switch",
                                        registry_access::read | registry_access::write)
                     .has_value());
    EXPECT_TRUE(platform
                    .CreateRegistryKey(RegistryRoot::localMachine, u"Software\\Switch",
                                       registry_access::read)
                    .has_value());
    EXPECT_FALSE(platform
                     .CreateRegistryKey(RegistryRoot::currentUser, u"Software\\NoCreate",
                                        registry_access::read)
                     .has_value());
    // A refused creation must not leave the key behind.
    EXPECT_FALSE(platform.RegistryKeyExists(RegistryRoot::currentUser, u"Software\\NoCreate"));
    // The four are one opening and three creations, refused ones included. Value queries, closing
    // and the existence check are not recorded. Entry 1 is thus the first creation, kept with the
    // access it asked for.
    EXPECT_EQ(platform.RegistryRequests().size(), 4u);
    EXPECT_TRUE(platform.RegistryRequests()[1].create);
    EXPECT_EQ(platform.RegistryRequests()[1].access,
              registry_access::read | registry_access::write);
}

TEST(MemoryPlatformTest, ModulesAnswerAndRecordEveryRequest) {
    MemoryPlatform platform;
    // Only the address matters: it stands in for an exported symbol and nothing calls it.
    int symbol = 0;
    const platform::ModuleHandle module = platform.AddLoadableModule(
        u"C:\\apps\\operation\\cas\\rquill.dll", {{"GetExportInterface", &symbol}});
    // A module that can be loaded does not count as loaded until LoadModule has succeeded for it.
    EXPECT_EQ(platform.FindLoadedModule(u"rquill.dll"), nullptr);
    // The same file name in another folder does not match: loading goes by the whole path, though
    // case is ignored, as the next call shows.
    EXPECT_EQ(platform.LoadModule(u"C:\\other\\rquill.dll"), nullptr);
    EXPECT_EQ(platform.LoadModule(u"c:\\apps\\operation\\cas\\RQUILL.dll"), module);
    // Once loaded, the module is found by its bare file name and has the handle that
    // AddLoadableModule gave.
    EXPECT_EQ(platform.FindLoadedModule(u"rquill.dll"), module);
    EXPECT_EQ(platform.FindSymbol(module, "GetExportInterface"), &symbol);
    EXPECT_EQ(platform.FindSymbol(module, "Other"), nullptr);

    const std::vector<MemoryPlatform::ModuleRequest> requests = platform.ModuleRequests();
    // Two searches and two loads, in the order of the calls and with the failed ones included;
    // symbol lookups are not among them. Each entry keeps the name as it was asked for.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_FALSE(requests[0].load);
    EXPECT_EQ(requests[1].name, u"C:\\other\\rquill.dll");
    EXPECT_TRUE(requests[2].load);
    EXPECT_FALSE(requests[3].load);
}

TEST(MemoryPlatformTest, QueuedClockAnswersComeFirst) {
    MemoryPlatform platform;
    platform.SetUtcSeconds(100);
    // Queued answers are used up one for each call, in order. After 5 and 6 the clock returns to
    // the set value of 100, so a test can script a few readings without losing its steady time.
    platform.QueueUtcSeconds({5, 6});
    EXPECT_EQ(platform.UtcSeconds(), 5);
    EXPECT_EQ(platform.UtcSeconds(), 6);
    EXPECT_EQ(platform.UtcSeconds(), 100);
}

}  // namespace
}  // namespace lumenpyx::testing
