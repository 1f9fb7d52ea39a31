/*
 * Writes statements to the diagnostic log and compares the resulting file byte for byte, first on
 * a memory double and at the end on the real file system. A statement runs from Acquire through
 * its Append calls to EndLine and holds the log's lock meanwhile. The first statement of a process
 * opens the file, applies the size rule and writes the separator, and later ones only add lines.
 * That state is shared by the whole process, so a test that needs a fresh opening calls
 * ResetForTesting after the platform is in place.
 */
#include "diagnostics/diagnostic_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <new>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform_wrapper.h"
#include "support/memory_platform.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx {
namespace {

using testing::MemoryPlatform;

// The UTF-8 byte order mark, expected only at the start of a file that is begun anew.
const std::string byteOrderMark = "\xEF\xBB\xBF";
// The second line end leaves an empty line between the rule and the first statement.
const std::string separator = std::string(69, '=') + "\r\n\r\n";
const std::u16string logFile = u"C:\\Program Files\\Host\\log\\lumenpyx.log";
constexpr std::uint64_t tenMebibytes = 10485760;

// Each case starts in a process that has not logged yet, on the memory double, with the
// executable at C:\Program Files\Host\host.exe and its "log" folder present.
class DiagnosticLogTest : public ::testing::Test {
  protected:
    // The double must exist before it is installed and must outlive the installation, which the
    // order of the two members below ensures.
    DiagnosticLogTest() : installed(memory) {
        memory.SetExecutablePath(u"C:\\Program Files\\Host\\host.exe");
        memory.AddDirectory(u"C:\\Program Files\\Host\\log");
        // The third number is the weekday, here a Tuesday, and the fifth of March comes after it.
        // The 345 milliseconds do not appear in the prefix.
        memory.SetLocalTime(platform::CalendarFields{2024, 3, 2, 5, 9, 7, 2, 345});
        memory.SetThreadId(468);
        DiagnosticLog::ResetForTesting();
    }
    // This runs before the members are destroyed, so the log is reset while its double is still
    // installed.
    ~DiagnosticLogTest() override { DiagnosticLog::ResetForTesting(); }

    // The marker text keeps a missing file apart from an empty one when a comparison fails.
    std::string LogBytes() const { return memory.FileBytes(logFile).value_or("<no file>"); }

    MemoryPlatform memory;
    platform::ScopedPlatform installed;
};

TEST_F(DiagnosticLogTest, FirstStatementInNewFileStartsWithMarkAndSeparator) {
    DiagnosticLog::Acquire().Append(u"begin load local abtest record").EndLine();

    EXPECT_EQ(LogBytes(), byteOrderMark + separator +
                              "2024-03-05 09:07:02|~0468| begin load local abtest record\r\n");
}

TEST_F(DiagnosticLogTest, SizeRuleAtFirstStatement) {
    struct Case {
        std::uint64_t existingSize;
        bool startedAfresh;
    };
    // The limit itself is still accepted: a file of exactly 10485760 bytes is continued, and one
    // byte more starts it afresh.
    const Case cases[] = {
        {0, true},  // an empty file gets the mark as a new one does
        {100, false},
        {tenMebibytes, false},
        {tenMebibytes + 1, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.existingSize);
        DiagnosticLog::ResetForTesting();
        const std::string existing = test.existingSize == 0 ? "" : "old line\r\n";
        memory.AddFile(logFile, existing);
        // The size the log is told is set apart from the content, so no case needs ten mebibytes
        // of text.
        memory.SetReportedSize(logFile, test.existingSize);

        DiagnosticLog::Acquire().Append(u"x").EndLine();

        const std::string line = "2024-03-05 09:07:02|~0468| x\r\n";
        // A file started afresh loses its old lines. One that is continued gets the separator
        // after them and no second mark.
        const std::string expected =
            test.startedAfresh ? byteOrderMark + separator + line : existing + separator + line;
        EXPECT_EQ(LogBytes(), expected);
    }
}

TEST_F(DiagnosticLogTest, EachProcessAddsItsOwnSeparator) {
    DiagnosticLog::Acquire().Append(u"first").EndLine();
    // Stands in for the end of one process and the start of the next.
    DiagnosticLog::ResetForTesting();
    DiagnosticLog::Acquire().Append(u"second").EndLine();

    EXPECT_EQ(LogBytes(), byteOrderMark + separator + "2024-03-05 09:07:02|~0468| first\r\n" +
                              separator + "2024-03-05 09:07:02|~0468| second\r\n");
}

TEST_F(DiagnosticLogTest, SizeRuleAppliesOnlyAtOpening) {
    DiagnosticLog::Acquire().Append(u"a").EndLine();
    // The file is already open, so the new size is not looked at; after a reset the same size
    // would discard the first line.
    memory.SetReportedSize(logFile, tenMebibytes + 1);
    DiagnosticLog::Acquire().Append(u"b").EndLine();

    EXPECT_EQ(LogBytes(), byteOrderMark + separator + "2024-03-05 09:07:02|~0468| a\r\n" +
                              "2024-03-05 09:07:02|~0468| b\r\n");
}

TEST_F(DiagnosticLogTest, PrefixCarriesTimeAndThreadId) {
    struct Case {
        platform::CalendarFields time;
        std::uint32_t threadId;
        std::string prefix;
    };
    // The id is padded to four places, and longer ones are written in full. 0xFFFFFFFE read as
    // signed is -2, and since the sign takes one of the four places it becomes -002.
    const Case cases[] = {
        {{2024, 3, 2, 5, 9, 7, 2, 0}, 12, "2024-03-05 09:07:02|~0012| "},
        {{2024, 3, 2, 5, 9, 7, 2, 0}, 123456, "2024-03-05 09:07:02|~123456| "},
        {{999, 12, 0, 31, 23, 59, 59, 999}, 0, "0999-12-31 23:59:59|~0000| "},
        // The id is written as the signed number the system's "%d" makes of it.
        {{2024, 1, 1, 1, 0, 0, 0, 0}, 0xFFFFFFFEu, "2024-01-01 00:00:00|~-002| "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.prefix);
        DiagnosticLog::ResetForTesting();
        // Without the old file each case gets the mark again, so the expected bytes are the same
        // but for the prefix.
        memory.RemoveEntry(logFile);
        memory.SetLocalTime(test.time);
        memory.SetThreadId(test.threadId);

        DiagnosticLog::Acquire().Append(u"line").EndLine();

        EXPECT_EQ(LogBytes(), byteOrderMark + separator + test.prefix + "line\r\n");
    }
}

TEST_F(DiagnosticLogTest, ItemsOfOneStatementFormOneLine) {
    // Nothing is put between the items, so blanks and marks must be part of the text.
    DiagnosticLog::Acquire()
        .Append(u"layer : ")
        .Append(u"L1")
        .Append(u" strategy : ")
        .Append(3)
        .EndLine();
    // The smallest int is written as a difference because 2147483648 does not fit an int.
    DiagnosticLog::Acquire().Append(-2147483647 - 1).Append(u"|").Append(0).EndLine();

    EXPECT_EQ(LogBytes(), byteOrderMark + separator +
                              "2024-03-05 09:07:02|~0468| layer : L1 strategy : 3\r\n" +
                              "2024-03-05 09:07:02|~0468| -2147483648|0\r\n");
}

TEST_F(DiagnosticLogTest, TextItemsAreStoredAsUtf8WithCrLf) {
    struct Case {
        std::u16string text;
        std::string stored;
    };
    // Each newline becomes CR LF without regard to what precedes it, so an existing CR LF ends up
    // with two carriage returns. A lone surrogate is stored as U+FFFD. The text with a NUL is
    // given its length of 8, otherwise it would already end at the NUL here. An empty item still
    // brings out the prefix.
    const Case cases[] = {
        {u"caf\u00E9 \u6F22", "caf\xC3\xA9 \xE6\xBC\xA2"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"lone \xD800 surrogate", "lone \xEF\xBF\xBD surrogate"},
        {u"two\nlines", "two\r\nlines"},
        {u"already\r\n", "already\r\r\n"},
        {std::u16string(u"cut\0here", 8), "cut"},  // items end at their first NUL
        {u"", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.stored);
        DiagnosticLog::ResetForTesting();
        memory.RemoveEntry(logFile);

        DiagnosticLog::Acquire().Append(test.text).EndLine();

        EXPECT_EQ(LogBytes(),
                  byteOrderMark + separator + "2024-03-05 09:07:02|~0468| " + test.stored + "\r\n");
    }
}

TEST_F(DiagnosticLogTest, StatementWithoutItemsIsAnEmptyLineWithoutPrefix) {
    // The prefix comes with the first item and not with Acquire, while the mark and the separator
    // come with the opening.
    DiagnosticLog::Acquire().EndLine();

    EXPECT_EQ(LogBytes(), byteOrderMark + separator + "\r\n");
}

TEST_F(DiagnosticLogTest, NoFileWhenItCannotBeHad) {
    struct Case {
        const char* name;
        void (*arrange)(MemoryPlatform&);
    };
    // An answer of 0 stands for a path that could not be read, and 260 for one that was cut; a
    // folder taken from a cut path would be wrong, so both end without a file.
    const Case cases[] = {
        {"no log folder",
         [](MemoryPlatform& fake) { fake.RemoveEntry(u"C:\\Program Files\\Host\\log"); }},
        {"executable path unreadable",
         [](MemoryPlatform& fake) { fake.ForceExecutablePathAnswer(0); }},
        {"executable path cut at 260",
         [](MemoryPlatform& fake) { fake.ForceExecutablePathAnswer(260); }},
        {"file locked",
         [](MemoryPlatform& fake) {
             fake.AddFile(logFile, "kept");
             fake.SetLocked(logFile, true);
         }},
        {"file read-only",
         [](MemoryPlatform& fake) {
             fake.AddFile(logFile, "kept");
             fake.SetReadOnly(logFile, true);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        DiagnosticLog::ResetForTesting();
        // These three lines undo what an earlier case arranged, so each case fails for its own
        // reason only.
        memory.RemoveEntry(logFile);
        memory.AddDirectory(u"C:\\Program Files\\Host\\log");
        memory.ForceExecutablePathAnswer(std::nullopt);
        test.arrange(memory);
        // Empty where no file exists and "kept" where it is locked or read-only; the one
        // comparison at the end covers both.
        const std::optional<std::string> before = memory.FileBytes(logFile);

        DiagnosticLog::Acquire().Append(u"lost").Append(1).EndLine();
        // The lock was left: another thread can still write a statement.
        std::thread other([] { DiagnosticLog::Acquire().Append(u"lost too").EndLine(); });
        // If a failed statement kept the lock, the other thread would never finish and the test
        // would hang here.
        other.join();

        EXPECT_EQ(memory.FileBytes(logFile), before);
    }
}

TEST_F(DiagnosticLogTest, OpeningFailureIsNotRetried) {
    memory.RemoveEntry(u"C:\\Program Files\\Host\\log");
    DiagnosticLog::Acquire().Append(u"lost").EndLine();
    // The folder now exists, but the failed opening is remembered until a reset, so this statement
    // is lost too.
    memory.AddDirectory(u"C:\\Program Files\\Host\\log");

    DiagnosticLog::Acquire().Append(u"lost as well").EndLine();

    EXPECT_FALSE(memory.FileBytes(logFile).has_value());
}

TEST_F(DiagnosticLogTest, ExecutableDirectoryAtTheRoot) {
    memory.SetExecutablePath(u"C:\\host.exe");
    memory.AddDirectory(u"C:\\log");

    DiagnosticLog::Acquire().Append(u"root").EndLine();

    // The folder of the executable is the drive's root here, so the file is not the one LogBytes
    // reads.
    EXPECT_EQ(memory.FileBytes(u"C:\\log\\lumenpyx.log"),
              byteOrderMark + separator + "2024-03-05 09:07:02|~0468| root\r\n");
}

TEST_F(DiagnosticLogTest, StatementsOfSeveralThreadsDoNotMix) {
    // Lifts the fixed id of the fixture; the pattern below accepts any four digits.
    memory.SetThreadId(std::nullopt);
    constexpr int threadCount = 4;
    constexpr int statementsPerThread = 200;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        // The number is captured by value, since the loop changes it while the threads run.
        threads.emplace_back([thread] {
            for (int statement = 0; statement < statementsPerThread; ++statement) {
                DiagnosticLog::Acquire()
                    .Append(u"thread ")
                    .Append(thread)
                    .Append(u" statement ")
                    .Append(statement)
                    .EndLine();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    const std::string bytes = LogBytes();
    // The file starts with the mark and the separator, written once although four threads may race
    // to the first statement.
    ASSERT_EQ(bytes.rfind(byteOrderMark + separator, 0), 0U);
    // The lines are cut at the newline, so each still ends in its carriage return.
    const std::regex line(R"(2024-03-05 09:07:02\|~(\d{4})\| thread (\d) statement (\d+)\r)");
    // The statement number expected next from each thread. Threads may interleave in any way, but
    // the lines of one thread must keep their order, with no gap and no repeat.
    std::vector<int> next(threadCount, 0);
    std::size_t start = byteOrderMark.size() + separator.size();
    int lines = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string text = bytes.substr(start, end - start);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << text;
        const int thread = std::stoi(match[2]);
        EXPECT_EQ(std::stoi(match[3]), next[thread]++);
        ++lines;
        start = end + 1;
    }
    // 4 * 200 = 800 lines; a lost last statement of a thread would show only here.
    EXPECT_EQ(lines, threadCount * statementsPerThread);
}

// The memory double, with one operation made to fail as an exhausted heap does.
class ThrowingPlatform : public platform::PlatformWrapper {
  public:
    explicit ThrowingPlatform(MemoryPlatform& memory) : PlatformWrapper(memory) {}

    bool throwOnConversion = false;
    bool throwOnExecutablePath = false;

    std::optional<std::string> Utf16ToUtf8(std::u16string_view text) override {
        // The flag is cleared before the throw, so one call fails and the next goes through to the
        // double.
        if (std::exchange(throwOnConversion, false)) {
            throw std::bad_alloc();
        }
        return PlatformWrapper::Utf16ToUtf8(text);
    }
    std::uint32_t ExecutablePath(std::u16string& path) override {
        if (std::exchange(throwOnExecutablePath, false)) {
            throw std::bad_alloc();
        }
        return PlatformWrapper::ExecutablePath(path);
    }
};

// True when another thread can write a whole statement within a few seconds.
bool AnotherThreadCanLog(const std::u16string& text) {
    // Shared with the thread, because this function may give up and return while the thread is
    // still waiting for the lock.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // Detached: were the lock kept, the thread would wait for ever and must not hold up the
    // test's end.
    std::thread([done, text] {
        DiagnosticLog::Acquire().Append(text).EndLine();
        done->set_value();
    }).detach();
    // The future comes from a promise and not from std::async, so its destructor does not wait for
    // the thread.
    return finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

TEST_F(DiagnosticLogTest, AllocationFailureInAStatementLeavesTheLock) {
    ThrowingPlatform throwing(memory);
    platform::ScopedPlatform throwingInstalled(throwing);
    // Opens the file first, so the failure below strikes an ordinary statement and not the
    // opening.
    DiagnosticLog::Acquire().Append(u"first").EndLine();

    throwing.throwOnConversion = true;
    // The exception destroys the unfinished statement, and that has to give the lock back.
    EXPECT_THROW(DiagnosticLog::Acquire().Append(u"lost").EndLine(), std::bad_alloc);

    EXPECT_TRUE(AnotherThreadCanLog(u"after"));
}

TEST_F(DiagnosticLogTest, AllocationFailureWhileBuildingLeavesTheLockAndBuildsLater) {
    ThrowingPlatform throwing(memory);
    platform::ScopedPlatform throwingInstalled(throwing);
    // The path is asked for while the log is being built, so the first statement fails before
    // there is any file.
    throwing.throwOnExecutablePath = true;

    EXPECT_THROW(DiagnosticLog::Acquire().Append(u"lost").EndLine(), std::bad_alloc);

    // Unlike an opening that fails without an exception, this one is tried again by the next
    // statement. The test stops here on failure, since the file may then still be in use by the
    // other thread.
    ASSERT_TRUE(AnotherThreadCanLog(u"built"));
    EXPECT_EQ(LogBytes(), byteOrderMark + separator + "2024-03-05 09:07:02|~0468| built\r\n");
}

// The real file system of the build, with the executable's path moved into a temporary folder.
class ExecutableInFolder : public platform::PlatformWrapper {
  public:
    ExecutableInFolder(const std::u16string& executablePath)
        : PlatformWrapper(platform::SystemPlatform()), executable(executablePath) {}

    // Returns the length as the real call does on success, without a terminator.
    std::uint32_t ExecutablePath(std::u16string& path) override {
        path = executable;
        return static_cast<std::uint32_t>(path.size());
    }

  private:
    std::u16string executable;
};

// Read as binary so that CR LF arrives unchanged; a file that cannot be opened gives an empty
// string.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

TEST(DiagnosticLogOnDisk, WritesTheFileAndAppliesTheSizeRule) {
    testing::ScopedTemporaryDirectory folder;
    ExecutableInFolder system(folder.Text() + u"host.exe");
    platform::ScopedPlatform installed(system);
    const std::filesystem::path logPath = folder.Path() / "log" / "lumenpyx.log";
    // Time and thread id are the real ones here, so only their shape can be checked.
    const std::regex prefixed(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\|~-?\d{4,}\| )");

    struct Case {
        const char* name;
        std::uint64_t existingSize;  // of a file made beforehand; 0: none
        bool startedAfresh;
    };
    const Case cases[] = {
        {"new file", 0, true},
        {"exactly 10 MiB", tenMebibytes, false},
        {"one byte more", tenMebibytes + 1, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The log is reset before its folder is removed, because Windows does not delete a file
        // that is held open in the usual way.
        DiagnosticLog::ResetForTesting();
        std::filesystem::remove_all(folder.Path() / "log");
        std::filesystem::create_directory(folder.Path() / "log");
        if (test.existingSize != 0) {
            // The stream is a temporary and closes at the end of this statement, so the whole file
            // is on disk before the log looks at its size.
            std::ofstream(logPath, std::ios::binary) << std::string(test.existingSize, 'o');
        }

        DiagnosticLog::Acquire()
            .Append(u"layer : ")
            .Append(u"L1")
            .Append(u" strategy : ")
            .Append(3)
            .EndLine();
        // Read before the reset, so the line must have reached the file when the statement ended,
        // not when the log is closed.
        const std::string bytes = ReadBytes(logPath);
        DiagnosticLog::ResetForTesting();

        const std::string head = test.startedAfresh
                                     ? byteOrderMark + separator
                                     : std::string(test.existingSize, 'o') + separator;
        ASSERT_EQ(bytes.substr(0, head.size()), head);
        const std::string line = bytes.substr(head.size());
        std::smatch match;
        ASSERT_TRUE(std::regex_search(line, match, prefixed)) << line;
        // The search could also match further on; position 0 proves that nothing stands between
        // the separator and the prefix.
        EXPECT_EQ(match.position(0), 0);
        EXPECT_EQ(match.suffix().str(), "layer : L1 strategy : 3\r\n");
    }
}

TEST(DiagnosticLogOnDisk, NoFileWithoutTheLogFolder) {
    testing::ScopedTemporaryDirectory folder;
    ExecutableInFolder system(folder.Text() + u"host.exe");
    platform::ScopedPlatform installed(system);
    DiagnosticLog::ResetForTesting();

    DiagnosticLog::Acquire().Append(u"lost").EndLine();
    DiagnosticLog::ResetForTesting();

    // Neither the file nor the missing folder may have been created.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
}  // namespace lumenpyx
