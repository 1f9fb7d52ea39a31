// The file operations of the system backend, on the real disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_wrapper.h"
#include "support/scoped_temporary_directory.h"
#include "support/waiting_pipe.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace lumenpyx::platform {
namespace {

using testing::ScopedTemporaryDirectory;
using testing::WaitingPipe;

// Binary mode keeps "\r\n" and zero bytes as they are on Windows too. The stream closes when the
// function returns, so the bytes are there for the platform call that follows.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream stream(path, std::ios::binary);
    stream << bytes;
}

// A file that cannot be opened reads as an empty string, so a check against "" does not prove by
// itself that the file exists.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// Counts direct entries only: a folder counts as one whatever it holds. The replacement tests use
// it to see that no temporary file stays beside the record.
std::size_t EntryCount(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

// Seconds since 1970 of UTC calendar fields.
std::int64_t SecondsOf(const CalendarFields& fields) {
    // January and February count as the end of the year before, so the leap day falls on the last
    // day of the shifted year and needs no case of its own.
    std::int64_t year = fields.year;
    const std::int64_t month = fields.month;
    year -= month <= 2 ? 1 : 0;
    // An era is 400 years, or 146097 days. The division rounds toward zero, so this holds for
    // years from 0 on, which is enough for file times.
    const std::int64_t era = year / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Days since 1 March: March becomes month 0 and January month 10. For 1 April this gives (153
    // * 1 + 2) / 5 + 0 = 31, the length of March.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + fields.day - 1;
    // 719468 is the day number of 1 January 1970 on this scale. That date has era 4, year of era
    // 369 and day of year 306: 584388 + 134685 + 92 - 3 + 306 - 719468 = 0.
    const std::int64_t days =
        era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
    return days * 86400 + fields.hour * 3600 + fields.minute * 60 + fields.second;
}

// GoogleTest builds a new fixture for each test, so each starts with a directory of its own, while
// the platform object is the one that SystemPlatform hands out to them all.
class FilesTest : public ::testing::Test {
  protected:
    ScopedTemporaryDirectory directory;
    Platform& platform = SystemPlatform();

    // Joins the texts without adding a separator, so it relies on directory.Text() ending in one.
    // The name goes on unchanged, which lets tests pass backslashes through to the backend.
    std::u16string PathOf(const std::u16string& name) const { return directory.Text() + name; }
};

TEST_F(FilesTest, ReadWholeFileHandsOverEveryByte) {
    // The length is given because a zero byte stands in the middle: without it the string would
    // end after the 12 bytes of "first line\r\n". The zero byte, "second" and the last byte bring
    // it to 20.
    const std::string content("first line\r\n\0second\xff", 20);
    WriteFile(directory.Path() / "data.bin", content);
    std::string bytes;
    ASSERT_EQ(platform.ReadWholeFile(PathOf(u"data.bin"), 1024, bytes), ReadFileStatus::ok);
    EXPECT_EQ(bytes, content);
}

TEST_F(FilesTest, ReadWholeFileHonoursTheSizeLimit) {
    WriteFile(directory.Path() / "ten.txt", "0123456789");
    struct LimitCase {
        std::uint64_t limit;
        ReadFileStatus status;
    };
    // The limit is inclusive: ten bytes pass a limit of 10 and fail one of 9. A limit of 0 means
    // no bytes at all, not that there is no limit.
    for (const LimitCase limitCase :
         {LimitCase{10, ReadFileStatus::ok}, LimitCase{9, ReadFileStatus::tooLarge},
          LimitCase{0, ReadFileStatus::tooLarge}}) {
        SCOPED_TRACE(limitCase.limit);
        std::string bytes;
        EXPECT_EQ(platform.ReadWholeFile(PathOf(u"ten.txt"), limitCase.limit, bytes),
                  limitCase.status);
        if (limitCase.status == ReadFileStatus::ok) {
            EXPECT_EQ(bytes, "0123456789");
        }
    }
}

TEST_F(FilesTest, ReadWholeFileCannotOpenWhatIsNoFile) {
    std::filesystem::create_directory(directory.Path() / "folder");
    // POSIX lets a folder be opened for reading and fails only the read, so the backend has to
    // notice the folder itself to answer cannotOpen. The last name has a missing parent rather
    // than a missing file.
    for (const std::u16string name : {u"missing.txt", u"folder", u"missing\\inner.txt"}) {
        std::string bytes;
        EXPECT_EQ(platform.ReadWholeFile(PathOf(name), 1024, bytes), ReadFileStatus::cannotOpen);
    }
}

TEST_F(FilesTest, ReadWholeFileOfAnEmptyFile) {
    WriteFile(directory.Path() / "empty.txt", "");
    // The old text shows that a successful read of nothing still clears the string. The limit of 0
    // passes because the file's size does not exceed it.
    std::string bytes = "old";
    ASSERT_EQ(platform.ReadWholeFile(PathOf(u"empty.txt"), 0, bytes), ReadFileStatus::ok);
    EXPECT_EQ(bytes, "");
}

// A read into a buffer answers as ReadWholeFile does, with the same bytes and a zero byte after
// them, and leaves the buffer as it was when it fails; the backend's own read and the default
// that a wrapper takes (ReadWholeFile, then a copy) alike.
TEST_F(FilesTest, ReadWholeFileIntoAnswersAsReadWholeFile) {
    const std::string content("first line\r\n\0second\xff", 20);
    WriteFile(directory.Path() / "data.bin", content);
    WriteFile(directory.Path() / "empty.txt", "");
    std::filesystem::create_directory(directory.Path() / "folder");
    struct ReadCase {
        const char16_t* name;
        std::uint64_t limit;
    };
    PlatformWrapper wrapper(platform);
    // The cast gives both list entries the one type Platform*, which the braced list needs.
    for (Platform* reader : {&platform, static_cast<Platform*>(&wrapper)}) {
        // The 20-byte file is read with room to spare, with exactly enough and with one byte too
        // few. Then come an empty file at limit 0 and two names that cannot be opened.
        for (const ReadCase readCase :
             {ReadCase{u"data.bin", 1024}, ReadCase{u"data.bin", 20}, ReadCase{u"data.bin", 19},
              ReadCase{u"empty.txt", 0}, ReadCase{u"missing.txt", 1024},
              ReadCase{u"folder", 1024}}) {
            SCOPED_TRACE(std::filesystem::path(readCase.name).string() + " within " +
                         std::to_string(readCase.limit));
            // String and buffer both start as "old", so the comparison below also covers the
            // refused reads: whatever ReadWholeFile leaves in the string must be found in the
            // buffer.
            std::string expected = "old";
            // The expected answer comes from the backend even when the wrapper is the reader, so
            // the wrapper is measured against the real read and not against itself.
            const ReadFileStatus status =
                platform.ReadWholeFile(PathOf(readCase.name), readCase.limit, expected);
            FileBuffer buffer;
            std::memcpy(buffer.Resize(3), "old", 3);
            EXPECT_EQ(reader->ReadWholeFileInto(PathOf(readCase.name), readCase.limit, buffer),
                      status);
            EXPECT_EQ(buffer.Bytes(), expected);
            // Reads one place past the reported bytes, which is allowed only because the buffer
            // keeps a zero byte there. The check runs for refused reads too, where the three bytes
            // set by Resize must still have theirs.
            EXPECT_EQ(buffer.Bytes().data()[buffer.Bytes().size()], '\0');
        }
    }
}

TEST_F(FilesTest, BackslashesSeparateFoldersOnEveryBuild) {
    // On POSIX a backslash is an ordinary character of a file name. Unless the backend converted
    // it, "a\\b\\c.txt" would name a single file in the top folder and the read would find
    // nothing.
    std::filesystem::create_directories(directory.Path() / "a" / "b");
    WriteFile(directory.Path() / "a" / "b" / "c.txt", "nested");
    std::string bytes;
    ASSERT_EQ(platform.ReadWholeFile(PathOf(u"a\\b\\c.txt"), 1024, bytes), ReadFileStatus::ok);
    EXPECT_EQ(bytes, "nested");
    // Both separators in one path: the result has to land in the same nested folder as c.txt.
    EXPECT_TRUE(platform.ReplaceFile(PathOf(u"a\\b/d.txt"), "mixed"));
    EXPECT_EQ(ReadFile(directory.Path() / "a" / "b" / "d.txt"), "mixed");
}

TEST_F(FilesTest, ReplaceFileCreatesAndReplacesWithoutLeavingATemporaryFile) {
    ASSERT_TRUE(platform.ReplaceFile(PathOf(u"record.json"), "first, and longer"));
    EXPECT_EQ(ReadFile(directory.Path() / "record.json"), "first, and longer");
    // The second text is shorter than the first, so a tail left over from the old bytes would
    // show.
    ASSERT_TRUE(platform.ReplaceFile(PathOf(u"record.json"), "second"));
    EXPECT_EQ(ReadFile(directory.Path() / "record.json"), "second");
    ASSERT_TRUE(platform.ReplaceFile(PathOf(u"record.json"), ""));
    EXPECT_EQ(ReadFile(directory.Path() / "record.json"), "");
    // One entry means that three replacements left no temporary file. It also proves that the
    // emptied record still exists, which ReadFile alone could not tell.
    EXPECT_EQ(EntryCount(directory.Path()), 1u);
}

TEST_F(FilesTest, ReplaceFileIntoAMissingFolderFailsAndCreatesNothing) {
    EXPECT_FALSE(platform.ReplaceFile(PathOf(u"missing\\record.json"), "bytes"));
    // Neither the missing parent folder nor a stray temporary file may appear.
    EXPECT_EQ(EntryCount(directory.Path()), 0u);
}

TEST_F(FilesTest, FailedReplaceLeavesWhatWasThere) {
    // A folder in the file's place cannot be replaced by a file.
    std::filesystem::create_directory(directory.Path() / "record.json");
    // The file inside shows that the folder kept its content, not just its name.
    WriteFile(directory.Path() / "record.json" / "inside.txt", "kept");
    EXPECT_FALSE(platform.ReplaceFile(PathOf(u"record.json"), "bytes"));
    EXPECT_TRUE(std::filesystem::is_directory(directory.Path() / "record.json"));
    EXPECT_EQ(ReadFile(directory.Path() / "record.json" / "inside.txt"), "kept");
    // Only the top folder is counted, so the one entry is the record.json folder; a temporary file
    // beside it would make two.
    EXPECT_EQ(EntryCount(directory.Path()), 1u);
}

TEST_F(FilesTest, ReadOnlyFileIsNotReplaced) {
    // Windows refuses to rename over a read-only file, as it refuses to write into one.
    const std::filesystem::path record = directory.Path() / "record.json";
    WriteFile(record, "kept");
    const auto writeBits = std::filesystem::perms::owner_write |
                           std::filesystem::perms::group_write |
                           std::filesystem::perms::others_write;
    // POSIX rename asks for write permission on the folder, not on the file it replaces, so the
    // backend must look at the file's own write bits to refuse here as Windows does.
    std::filesystem::permissions(record, writeBits, std::filesystem::perm_options::remove);
    // EXPECT rather than ASSERT, so that the write bit is given back below even when this check
    // fails.
    EXPECT_FALSE(platform.ReplaceFile(PathOf(u"record.json"), "bytes"));
    // Windows does not delete a read-only file, so one write bit returns before the test ends.
    std::filesystem::permissions(record, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(ReadFile(record), "kept");
    EXPECT_EQ(EntryCount(directory.Path()), 1u);
}

// The step a refused replacement names and the system's code of it, as an operator reads them
// in the log.
TEST_F(FilesTest, ARefusedReplaceNamesItsStepAndTheSystemsCode) {
#if defined(_WIN32)
    constexpr std::uint32_t pathNotFound = 3;  // ERROR_PATH_NOT_FOUND
    constexpr std::uint32_t accessDenied = 5;  // ERROR_ACCESS_DENIED
    // Windows gives one code for a folder in the file's place and for a read-only file; the POSIX
    // branch tells the two apart.
    constexpr std::uint32_t directoryInPlace = accessDenied;
#else
    // On POSIX the system error is an errno value.
    constexpr std::uint32_t pathNotFound = ENOENT;
    constexpr std::uint32_t accessDenied = EACCES;
    constexpr std::uint32_t directoryInPlace = EISDIR;
#endif
    std::filesystem::create_directory(directory.Path() / "folder.json");
    WriteFile(directory.Path() / "readonly.json", "kept");
    std::filesystem::permissions(directory.Path() / "readonly.json",
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    struct Case {
        const char16_t* path;
        ReplaceStep step;
        std::uint32_t systemError;
    };
    // The refused cases run first and the last one succeeds, creating record.json. The missing
    // folder fails as early as the temporary file, the other two only at the replacement itself.
    for (const Case& test : {
             Case{u"missing\\record.json", ReplaceStep::temporaryFile, pathNotFound},
             Case{u"folder.json", ReplaceStep::replace, directoryInPlace},
             Case{u"readonly.json", ReplaceStep::replace, accessDenied},
             Case{u"record.json", ReplaceStep::none, 0},
         }) {
        const ReplaceFileResult result = platform.ReplaceFile(PathOf(test.path), "bytes");
        // The expected step is printed as a number so that a failure shows which case it belongs
        // to.
        EXPECT_EQ(result.failedStep, test.step) << static_cast<int>(test.step);
        EXPECT_EQ(result.systemError, test.systemError) << static_cast<int>(test.step);
    }
    std::filesystem::permissions(directory.Path() / "readonly.json",
                                 std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    // The three are folder.json, readonly.json and the record.json of the last case. A temporary
    // file left by a refusal would be a fourth.
    EXPECT_EQ(EntryCount(directory.Path()), 3u);
}

TEST_F(FilesTest, AttributesOfFilesAndFolders) {
    WriteFile(directory.Path() / "file.txt", "x");
    WriteFile(directory.Path() / "locked.txt", "x");
    std::filesystem::permissions(directory.Path() / "locked.txt",
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    std::filesystem::create_directory(directory.Path() / "folder");

    const std::optional<FileAttributes> file = platform.QueryAttributes(PathOf(u"file.txt"));
    // ASSERT ends the test here if there is no answer, since reading through an empty optional is
    // undefined.
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->directory);
    EXPECT_FALSE(file->readOnly);
    const std::optional<FileAttributes> readOnly = platform.QueryAttributes(PathOf(u"locked.txt"));
    ASSERT_TRUE(readOnly);
    EXPECT_TRUE(readOnly->readOnly);
    const std::optional<FileAttributes> folder = platform.QueryAttributes(PathOf(u"folder"));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->directory);
    // A trailing separator must not change the answer for a folder.
    const std::optional<FileAttributes> withSeparator =
        platform.QueryAttributes(PathOf(u"folder\\"));
    ASSERT_TRUE(withSeparator);
    EXPECT_TRUE(withSeparator->directory);
    // A missing file is an empty optional, not attributes with everything false.
    EXPECT_FALSE(platform.QueryAttributes(PathOf(u"missing.txt")));

    std::filesystem::permissions(directory.Path() / "locked.txt",
                                 std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

TEST_F(FilesTest, FindFileTellsSizeAndUtcLastWriteTime) {
    WriteFile(directory.Path() / "config.json", std::string(1234, 'x'));
    // Taken after the write, from the platform's own clock, so that the file's time and this one
    // should differ by moments only.
    const std::int64_t now = platform.UtcSeconds();
    const std::optional<FoundFile> found = platform.FindFile(PathOf(u"config.json"));
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->directory);
    EXPECT_EQ(found->size, 1234u);
    // The time is an optional within the found file, so it needs a check of its own before it is
    // read.
    ASSERT_TRUE(found->lastWriteUtc);
    // Five seconds either way allow for coarse file times and a slow machine. A local time handed
    // over as UTC would be off by the whole zone offset and fail, except on a machine that runs on
    // UTC. Present-day seconds fit a double exactly.
    EXPECT_NEAR(static_cast<double>(SecondsOf(*found->lastWriteUtc)), static_cast<double>(now),
                5.0);
}

TEST_F(FilesTest, FindFileOfAFolderAndOfNothing) {
    std::filesystem::create_directory(directory.Path() / "folder");
    const std::optional<FoundFile> folder = platform.FindFile(PathOf(u"folder"));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->directory);
    EXPECT_FALSE(platform.FindFile(PathOf(u"missing.json")));
}

TEST_F(FilesTest, CreateDirectoryOnlyWhereItCan) {
    EXPECT_TRUE(platform.CreateDirectory(PathOf(u"new")));
    EXPECT_TRUE(std::filesystem::is_directory(directory.Path() / "new"));
    // A folder that is already there counts as failure, so true means that this call made it.
    EXPECT_FALSE(platform.CreateDirectory(PathOf(u"new")));
    // Only the last part of the path is created; a missing parent is not filled in.
    EXPECT_FALSE(platform.CreateDirectory(PathOf(u"missing\\inner")));
    EXPECT_FALSE(std::filesystem::exists(directory.Path() / "missing"));
}

TEST_F(FilesTest, AppendFileAppendsOrStartsAfresh) {
    {
        // Each block closes its file before the next one opens, so what is found there later comes
        // from the disk and not from a handle still open.
        std::unique_ptr<AppendFile> file = platform.OpenAppendFile(PathOf(u"log.txt"), false);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->Write("one\n"));
        EXPECT_TRUE(file->Flush());
        // Read while the file is still open: after Flush another reader must see the bytes, and on
        // Windows the open handle must not shut that reader out.
        EXPECT_EQ(ReadFile(directory.Path() / "log.txt"), "one\n");
    }
    {
        std::unique_ptr<AppendFile> file = platform.OpenAppendFile(PathOf(u"log.txt"), false);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->Write("two\n"));
        EXPECT_TRUE(file->Flush());
    }
    EXPECT_EQ(ReadFile(directory.Path() / "log.txt"), "one\ntwo\n");
    {
        std::unique_ptr<AppendFile> file = platform.OpenAppendFile(PathOf(u"log.txt"), true);
        ASSERT_NE(file, nullptr);
        // Opening with truncation empties the file at once, before anything is written.
        EXPECT_EQ(ReadFile(directory.Path() / "log.txt"), "");
        EXPECT_TRUE(file->Write("three\n"));
        EXPECT_TRUE(file->Flush());
    }
    EXPECT_EQ(ReadFile(directory.Path() / "log.txt"), "three\n");
}

// Two host processes may log at the same time: the second must not be locked out.
TEST_F(FilesTest, AppendFileCanBeOpenedTwiceAtOnce) {
    std::unique_ptr<AppendFile> first = platform.OpenAppendFile(PathOf(u"log.txt"), false);
    ASSERT_NE(first, nullptr);
    std::unique_ptr<AppendFile> second = platform.OpenAppendFile(PathOf(u"log.txt"), false);
    ASSERT_NE(second, nullptr);
    // The writes alternate to show that each lands at the current end of the file. If the first
    // handle kept its own position, 4 after "one\n", its "three\n" would overwrite "two\n". Bytes
    // held back until closing would change the order as well.
    EXPECT_TRUE(first->Write("one\n"));
    EXPECT_TRUE(second->Write("two\n"));
    EXPECT_TRUE(first->Write("three\n"));
    // Both are closed before the read, without a Flush, so closing alone must leave every line in
    // the file.
    first.reset();
    second.reset();
    EXPECT_EQ(ReadFile(directory.Path() / "log.txt"), "one\ntwo\nthree\n");
}

TEST_F(FilesTest, AppendFileInAMissingFolderOrReadOnlyCannotOpen) {
    EXPECT_EQ(platform.OpenAppendFile(PathOf(u"missing\\log.txt"), false), nullptr);
    const std::filesystem::path log = directory.Path() / "log.txt";
    WriteFile(log, "kept");
    const auto writeBits = std::filesystem::perms::owner_write |
                           std::filesystem::perms::group_write |
                           std::filesystem::perms::others_write;
    std::filesystem::permissions(log, writeBits, std::filesystem::perm_options::remove);
    // Truncation is tried too because the refusal has to come before the file is emptied; the
    // content check at the end would show it.
    for (const bool truncate : {false, true}) {
        SCOPED_TRACE(truncate ? "truncate" : "append");
        EXPECT_EQ(platform.OpenAppendFile(PathOf(u"log.txt"), truncate), nullptr);
    }
    std::filesystem::permissions(log, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(ReadFile(log), "kept");
}

// Reading or appending must refuse what is no regular file, at once: a FIFO or pipe would make
// the open or the read wait for an end that never comes, and a device is no file. Each case runs
// on a thread of its own, and a watchdog frees the pipe of a case that waits, so that such a
// regression fails instead of hanging the suite.
TEST_F(FilesTest, ReadAndAppendRefuseWhatIsNoRegularFileWithoutWaiting) {
    // Each function answers true when the platform refused the path, so one loop can run the
    // different calls.
    struct Operation {
        const char* name;
        std::function<bool(Platform&, const std::u16string&)> refuses;
    };
    const Operation operations[] = {
        {"read",
         [](Platform& system, const std::u16string& path) {
             std::string bytes;
             return system.ReadWholeFile(path, 1024, bytes) == ReadFileStatus::cannotOpen;
         }},
        {"read into a buffer",
         [](Platform& system, const std::u16string& path) {
             FileBuffer buffer;
             return system.ReadWholeFileInto(path, 1024, buffer) == ReadFileStatus::cannotOpen;
         }},
        {"append",
         [](Platform& system, const std::u16string& path) {
             return system.OpenAppendFile(path, false) == nullptr;
         }},
        {"truncate",
         [](Platform& system, const std::u16string& path) {
             return system.OpenAppendFile(path, true) == nullptr;
         }},
    };
#if defined(_WIN32)
    // The device path is used as it stands, without PathOf. It opens at once, and a read of it
    // ends after zero bytes, so only a look at the file type keeps it from passing as an empty
    // file.
    const std::u16string device = u"NUL";
#else
    const std::u16string device = u"/dev/null";
#endif
    // Long enough that a slow machine is not taken for a call that waits; a refusal at once never
    // uses it up.
    constexpr auto watchdog = std::chrono::seconds(10);
    for (const Operation& operation : operations) {
        for (const bool pipe : {true, false}) {
            SCOPED_TRACE(std::string(operation.name) + (pipe ? " of a pipe" : " of a device"));
            std::unique_ptr<WaitingPipe> waiting;
            if (pipe) {
                // The operation's name goes into the pipe's path, so each operation gets a pipe of
                // its own.
                waiting = std::make_unique<WaitingPipe>(
                    testing::WaitingPipePath(directory.Path(), operation.name));
            }
            // Only the chosen side is evaluated, so waiting is not touched in the device case,
            // where it is null.
            const std::u16string path = pipe ? waiting->Path().u16string() : device;
            // The async policy forces a thread. A deferred task would start only at get(), where
            // the watchdog could no longer limit it. The task copies the path but refers to the
            // platform.
            std::future<bool> refused =
                std::async(std::launch::async, operation.refuses, std::ref(platform), path);
            const bool finished = refused.wait_for(watchdog) == std::future_status::ready;
            // The release has to come before get(), which waits without a limit; the destructor of
            // a future from std::async would wait as well.
            if (!finished && waiting != nullptr) {
                waiting->ReleaseWaiters();
            }
            // Being late and answering wrongly are separate failures: a call freed from the pipe
            // may still refuse in the end, and the test must fail all the same.
            EXPECT_TRUE(finished) << "the operation waited on what is no file";
            EXPECT_TRUE(refused.get());
        }
    }
}

// A replacement written from a source piece by piece: the pieces reach the file in order, and
// a source that throws or stops, or a disk that fills in the second piece, leaves the old file
// whole and no temporary file.
// The pieces given, in order; then, when asked, a throw or a stop in place of the next one.
class Pieces final : public ByteSource {
  public:
    // The endings differ in how WriteTo leaves: true for whole, an exception for throws, false for
    // stops.
    enum class End { whole, throws, stops };

    Pieces(std::vector<std::string> givenPieces, End givenEnd = End::whole)
        : pieces(std::move(givenPieces)), end(givenEnd) {}

    // Changes nothing in the object, so the same source can be written out more than once.
    bool WriteTo(ByteSink& sink) const override {
        for (const std::string& piece : pieces) {
            // A refused piece ends the source at once, with the same false as a stop. Only the
            // sink's side knows that a piece was refused, so telling the two apart falls to the
            // replacement.
            if (!sink.Take(piece)) {
                return false;
            }
        }
        // Comes after all pieces were taken, so the replacement is already under way when the
        // source fails.
        if (end == End::throws) {
            throw std::runtime_error("source failed");
        }
        return end == End::whole;
    }

  private:
    std::vector<std::string> pieces;
    End end;
};

// Each test starts with a record.json that holds "old record", so a failed replacement has
// something to lose. The file is the folder's only entry, which is why the tests expect a count of
// 1.
class ReplaceFilePiecesTest : public ::testing::Test {
  protected:
    ReplaceFilePiecesTest() {
        // The unnamed stream closes at the end of the statement, so the old bytes are in the file
        // before the test body runs.
        std::ofstream(directory.Path() / "record.json", std::ios::binary) << "old record";
    }

    std::u16string Record() const { return directory.Text() + u"record.json"; }
    std::string RecordBytes() const { return ReadFile(directory.Path() / "record.json"); }

    ScopedTemporaryDirectory directory;
};

TEST_F(ReplaceFilePiecesTest, PiecesReachTheFileInOrder) {
    for (const RenameDurability durability :
         {RenameDurability::flushFolder, RenameDurability::leftToCaller}) {
        const std::string large(200000, 'x');
        // The empty piece must neither end the source nor fail it. The large one stands between
        // small ones to show lost or reordered bytes, and the last begins with a zero byte, hence
        // its given length of 5.
        EXPECT_TRUE(SystemPlatform().ReplaceFileFrom(
            Record(), Pieces({"first ", "", large, "\r\n", std::string("\0last", 5)}), durability));
        // Takes the record's path, not the folder's. It is called in both rounds, so it must also
        // cope with a replacement that has already flushed the folder itself.
        SystemPlatform().FlushFolder(Record());
        EXPECT_EQ(RecordBytes(), "first " + large + "\r\n" + std::string("\0last", 5));
        EXPECT_EQ(EntryCount(directory.Path()), 1u);
    }
    // A source without pieces is a success that empties the record, not a reason to keep the old
    // one.
    EXPECT_TRUE(
        SystemPlatform().ReplaceFileFrom(Record(), Pieces({}), RenameDurability::leftToCaller));
    EXPECT_EQ(RecordBytes(), "");
}

TEST_F(ReplaceFilePiecesTest, ASourceThatThrowsLeavesTheOldFile) {
    // The exception passes through ReplaceFileFrom to the caller, so there is no result to look
    // at. Both pieces were handed over before it, and the temporary file has to be removed on the
    // way out.
    EXPECT_THROW(
        SystemPlatform().ReplaceFileFrom(Record(), Pieces({"new ", "bytes"}, Pieces::End::throws),
                                         RenameDurability::leftToCaller),
        std::runtime_error);
    EXPECT_EQ(RecordBytes(), "old record");
    EXPECT_EQ(EntryCount(directory.Path()), 1u);
}

// A source that stops without a refused piece fails the write step; the system told no error.
// So it does through a wrapper, whose replacement collects the pieces first.
TEST_F(ReplaceFilePiecesTest, ASourceThatStopsFailsTheWrite) {
    PlatformWrapper wrapper(SystemPlatform());
    for (Platform* replacer : {&SystemPlatform(), static_cast<Platform*>(&wrapper)}) {
        // The piece "new" is accepted before the stop, so the bytes already written must be
        // dropped and not put in the record's place.
        const ReplaceFileResult result = replacer->ReplaceFileFrom(
            Record(), Pieces({"new"}, Pieces::End::stops), RenameDurability::leftToCaller);
        EXPECT_EQ(result.failedStep, ReplaceStep::write);
        EXPECT_EQ(result.systemError, 0u);
        EXPECT_EQ(RecordBytes(), "old record");
        EXPECT_EQ(EntryCount(directory.Path()), 1u);
    }
}

// A file-size limit of the process stands for a disk that fills: the first piece fits, the
// second does not.
TEST_F(ReplaceFilePiecesTest, ADiskFullInTheSecondPieceFailsTheWriteWithTheSystemsCode) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no file-size limit of a process";
#else
    // The limit applies to a whole process, and a lowered hard limit cannot be raised again
    // without privilege, so the replacement runs in a child and the test process keeps its own
    // limits.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Past the limit a write answers EFBIG, rather than the signal ending the process.
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit in bytes. The first piece ends at 65536; the second would reach
        // 131072 and has room for 34464 bytes only, so the replacement fails before "c" matters.
        const rlimit limit{100000, 100000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(2);
        }
        // A failed check in the child would not reach the parent's test result, so the answer
        // travels as the exit code. The child leaves through _exit, which runs no destructors, so
        // the fixture and its directory stay the parent's to clean up.
        const ReplaceFileResult result = SystemPlatform().ReplaceFileFrom(
            Record(), Pieces({std::string(65536, 'a'), std::string(65536, 'b'), "c"}),
            RenameDurability::leftToCaller);
        ::_exit(result.failedStep == ReplaceStep::write && result.systemError == EFBIG ? 0 : 1);
    }
    int status = 0;
    // Waits for the child to end, so the checks of the folder below see its final state.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another answer than write, EFBIG; 2: no limit set";
    EXPECT_EQ(RecordBytes(), "old record");
    EXPECT_EQ(EntryCount(directory.Path()), 1u);
#endif
}

#if !defined(_WIN32)
// How many of this process's descriptors are open on the file of that device and inode.
std::size_t DescriptorsOpenOn(const struct stat& file) {
    std::size_t open = 0;
    // On Linux this folder has one entry for each open descriptor, named by its number. The
    // iterator's own descriptor is listed too, but it is open on the folder and so does not match.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat status {};
        // Device and inode identify a file even after its name has gone to another one. An entry
        // whose fstat fails is passed over.
        if (::fstat(std::stoi(entry.path().filename().string()), &status) == 0 &&
            status.st_dev == file.st_dev && status.st_ino == file.st_ino) {
            ++open;
        }
    }
    return open;
}
#endif

// A rename left to the caller keeps the file it replaced open until the caller's folder flush,
// so that the system's teardown of it falls there; the one that flushes itself keeps nothing.
TEST_F(ReplaceFilePiecesTest, TheReplacedFileIsLetGoOfByTheFolderFlush) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows holds nothing: its rename is written through";
#else
    // The second round replaces the file that the first one wrote, so each round needs a fresh
    // stat.
    for (const RenameDurability durability :
         {RenameDurability::leftToCaller, RenameDurability::flushFolder}) {
        struct stat replaced {};
        // Must come before the replacement: afterwards the name leads to the new file, and the old
        // one could no longer be identified.
        ASSERT_EQ(::stat((directory.Path() / "record.json").c_str(), &replaced), 0);
        ASSERT_TRUE(SystemPlatform().ReplaceFileFrom(Record(), Pieces({"new"}), durability));
        // Read before the flush, as only then do the two durabilities differ: one descriptor left
        // for the caller's flush, or none.
        EXPECT_EQ(DescriptorsOpenOn(replaced),
                  durability == RenameDurability::leftToCaller ? 1u : 0u);
        SystemPlatform().FlushFolder(Record());
        EXPECT_EQ(DescriptorsOpenOn(replaced), 0u);
        EXPECT_EQ(RecordBytes(), "new");
    }
#endif
}

// Nothing is held where the rename did not happen.
TEST_F(ReplaceFilePiecesTest, AFailedReplacementHoldsNothing) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows holds nothing: its rename is written through";
#else
    struct stat record {};
    ASSERT_EQ(::stat((directory.Path() / "record.json").c_str(), &record), 0);
    // The source stops during the write, before any rename. The choice of leftToCaller matters,
    // since it is the one that keeps a descriptor after a success.
    EXPECT_FALSE(SystemPlatform().ReplaceFileFrom(Record(), Pieces({"new"}, Pieces::End::stops),
                                                  RenameDurability::leftToCaller));
    EXPECT_EQ(DescriptorsOpenOn(record), 0u);
    EXPECT_EQ(RecordBytes(), "old record");
#endif
}

}  // namespace
}  // namespace lumenpyx::platform
