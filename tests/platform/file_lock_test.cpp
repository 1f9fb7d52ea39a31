// The system's file lock: one holder at a time (two opens in one process count as two holders),
// waited for with a bound, refused where no regular file with one name can be had, and left on
// disk.
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "support/file_bytes.h"
#include "support/scoped_temporary_directory.h"
#include "support/waiting_pipe.h"

namespace lumenpyx::platform {
namespace {

using testing::ScopedTemporaryDirectory;

TEST(FileLockTest, OneHolderAtATimeAndTheFileStays) {
    ScopedTemporaryDirectory directory;
    const std::u16string path = directory.Text() + u"record.json.lock";
    FileLockAnswer first = SystemPlatform().LockFile(path, 0);
    ASSERT_EQ(first.status, FileLockStatus::held);
    ASSERT_NE(first.lock, nullptr);

    const FileLockAnswer waiting = SystemPlatform().LockFile(path, 50);
    EXPECT_EQ(waiting.status, FileLockStatus::timedOut);
    EXPECT_EQ(waiting.lock, nullptr);

    first.lock.reset();
    const FileLockAnswer second = SystemPlatform().LockFile(path, 0);
    EXPECT_EQ(second.status, FileLockStatus::held);
    EXPECT_TRUE(std::filesystem::is_regular_file(directory.Path() / "record.json.lock"));
}

TEST(FileLockTest, AnExistingFileKeepsItsBytes) {
    ScopedTemporaryDirectory directory;
    testing::WriteBytes(directory.Path() / "record.json.lock", "kept");
    const FileLockAnswer answer =
        SystemPlatform().LockFile(directory.Text() + u"record.json.lock", 0);
    EXPECT_EQ(answer.status, FileLockStatus::held);
    EXPECT_EQ(testing::ReadBytes(directory.Path() / "record.json.lock"), "kept");
}

TEST(FileLockTest, NoRegularFileCannotBeLockedAndNothingIsCreated) {
    ScopedTemporaryDirectory directory;
    std::filesystem::create_directory(directory.Path() / "folder.lock");
    for (const std::u16string name : {u"missing\\record.json.lock", u"folder.lock"}) {
        const FileLockAnswer answer = SystemPlatform().LockFile(directory.Text() + name, 0);
        EXPECT_EQ(answer.status, FileLockStatus::cannotOpen);
        EXPECT_EQ(answer.lock, nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(directory.Path() / "missing"));
}

// A holder that lets go while the waiter waits: the waiter takes the lock then, however often
// it was refused before.
TEST(FileLockTest, AWaiterTakesTheLockWhenTheHolderLetsGo) {
    ScopedTemporaryDirectory directory;
    const std::u16string path = directory.Text() + u"record.json.lock";
    FileLockAnswer holder = SystemPlatform().LockFile(path, 0);
    ASSERT_EQ(holder.status, FileLockStatus::held);
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        holder.lock.reset();
    });
    const FileLockAnswer waiter = SystemPlatform().LockFile(path, 2000);
    release.join();
    EXPECT_EQ(waiter.status, FileLockStatus::held);
    EXPECT_NE(waiter.lock, nullptr);
}

// A pipe at the lock's path is refused at once, not waited on for a writer: should the open
// wait, the pipe frees it once the whole wait of the lock has passed.
TEST(FileLockTest, APipeIsRefusedWithoutWaitingOnIt) {
    ScopedTemporaryDirectory directory;
    testing::WaitingPipe pipe(testing::WaitingPipePath(directory.Path(), "record.json.lock"));
    constexpr std::uint32_t waitMilliseconds = 5000;
    FileLockAnswer answer;
    EXPECT_TRUE(testing::ReturnsWithoutWaitingOn(
        pipe, std::chrono::milliseconds(waitMilliseconds),
        [&] { answer = SystemPlatform().LockFile(pipe.Path().u16string(), waitMilliseconds); }))
        << "the lock waited on the pipe";
    EXPECT_EQ(answer.status, FileLockStatus::cannotOpen);
    EXPECT_EQ(answer.lock, nullptr);
}

#if !defined(_WIN32)
// A child forked without exec while the lock is held shares the lock's open file; letting go
// frees the lock all the same, and the child does not keep it until it ends.
TEST(FileLockTest, AChildForkedWhileHeldDoesNotKeepTheLock) {
    ScopedTemporaryDirectory directory;
    const std::u16string path = directory.Text() + u"record.json.lock";
    FileLockAnswer holder = SystemPlatform().LockFile(path, 0);
    ASSERT_EQ(holder.status, FileLockStatus::held);
    int lifeline[2];
    ASSERT_EQ(::pipe(lifeline), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Lives until the test closes its end of the pipe.
        ::close(lifeline[1]);
        char byte;
        while (::read(lifeline[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(lifeline[0]);
    holder.lock.reset();
    const FileLockStatus next = SystemPlatform().LockFile(path, 0).status;
    ::close(lifeline[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(next, FileLockStatus::held);
}
#endif

// A link at the lock's path, or a second name of the lock file, could be any file the process
// may read, the record included: such a file is never locked, nor created through the link.
struct LinkCase {
    const char* name;
    bool symbolic;
    bool targetExists;
};

class LinkedLockFile : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkedLockFile, IsRefusedAndTheTargetStaysAsItWas) {
    const LinkCase& test = GetParam();
    ScopedTemporaryDirectory directory;
    const std::filesystem::path target = directory.Path() / "record.json";
    const std::filesystem::path link = directory.Path() / "record.json.lock";
    if (test.targetExists) {
        testing::WriteBytes(target, "[]");
    }
    std::error_code error;
    if (test.symbolic) {
        std::filesystem::create_symlink(target, link, error);
    } else {
        std::filesystem::create_hard_link(target, link, error);
    }
    if (error || !std::filesystem::exists(std::filesystem::symlink_status(link))) {
        GTEST_SKIP() << "the system made no link here: " << error.message();
    }

    const FileLockAnswer answer =
        SystemPlatform().LockFile(directory.Text() + u"record.json.lock", 0);
    EXPECT_EQ(answer.status, FileLockStatus::cannotOpen);
    EXPECT_EQ(answer.lock, nullptr);
    if (test.targetExists) {
        EXPECT_EQ(testing::ReadBytes(target), "[]");
    } else {
        EXPECT_FALSE(std::filesystem::exists(target)) << "created through the link";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkedLockFile,
                         ::testing::Values(LinkCase{"DanglingSymbolicLink", true, false},
                                           LinkCase{"SymbolicLinkToAFile", true, true},
                                           LinkCase{"HardLinkToAFile", false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lumenpyx::platform
