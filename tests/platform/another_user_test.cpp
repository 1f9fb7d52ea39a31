// What a process of another user meets beside the record: a lock file made by root, which it
// may read but not write, and temporary files of a root process, which it may not signal. Each
// case runs in a child that drops from root to "nobody".
#if !defined(_WIN32)

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/temporary_file_name.h"
#include "support/file_bytes.h"
#include "support/scoped_temporary_directory.h"
#include "support/unprivileged_child.h"
#include "support/waiting_pipe.h"

namespace lumenpyx::platform {
namespace {

using testing::ScopedTemporaryDirectory;

// No system hands out a process id this large (Linux stops at 2^22), so none of it runs.
constexpr std::uint32_t endedProcess = 0x3ffffffc;

// Runs the check as "nobody" and fails the test where the child's check failed, or where it
// waited until the rescue freed it.
void ExpectAsAnotherUser(const std::function<bool()>& check, const testing::Rescue& rescue = {}) {
    std::string skipReason;
    const std::optional<testing::UnprivilegedOutcome> outcome =
        testing::RunAsUnprivilegedUser(check, skipReason, rescue);
    if (!outcome.has_value()) {
        GTEST_SKIP() << skipReason;
    }
    EXPECT_TRUE(outcome->passed) << outcome->errors;
    EXPECT_FALSE(outcome->rescued) << "the child waited until it was freed";
}

bool Expect(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "not so: %s\n", what);
    }
    return condition;
}

// Whether "nobody" locks the lock file at the path, and the lock holds against a second open.
bool LocksAndHolds(const std::u16string& path) {
    const FileLockAnswer first = SystemPlatform().LockFile(path, 0);
    const FileLockAnswer second = SystemPlatform().LockFile(path, 0);
    return Expect(first.status == FileLockStatus::held, "the lock file is locked") &&
           Expect(second.status == FileLockStatus::timedOut, "a second locker is refused");
}

TEST(AnotherUserTest, LocksALockFileItMayOnlyRead) {
    ScopedTemporaryDirectory directory;
    testing::WriteBytes(directory.Path() / "record.json.lock", "");
    std::filesystem::permissions(
        directory.Path() / "record.json.lock",
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
            std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    const std::u16string path = directory.Text() + u"record.json.lock";
    ExpectAsAnotherUser([&path] { return LocksAndHolds(path); });
}

// A process whose umask lets nobody else read its files still makes a lock file that every
// user of the folder may lock.
TEST(AnotherUserTest, LocksALockFileMadeUnderANarrowUmask) {
    ScopedTemporaryDirectory directory;
    const std::u16string path = directory.Text() + u"record.json.lock";
    const mode_t previous = ::umask(077);
    const FileLockStatus made = SystemPlatform().LockFile(path, 0).status;
    ::umask(previous);
    ASSERT_EQ(made, FileLockStatus::held);
    ExpectAsAnotherUser([&path] { return LocksAndHolds(path); });
}

// A pipe it may only read is refused at once: the open for reading alone must not wait for a
// writer either. Should it wait, root frees it after the whole wait of a lock.
TEST(AnotherUserTest, RefusesAPipeItMayOnlyReadWithoutWaitingOnIt) {
    ScopedTemporaryDirectory directory;
    testing::WaitingPipe pipe(directory.Path() / "record.json.lock");
    std::filesystem::permissions(pipe.Path(), std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_write |
                                                  std::filesystem::perms::others_read);
    const std::u16string path = pipe.Path().u16string();
    ExpectAsAnotherUser(
        [&path] {
            return Expect(
                SystemPlatform().LockFile(path, 5000).status == FileLockStatus::cannotOpen,
                "the pipe is refused");
        },
        testing::Rescue{[&pipe] { pipe.ReleaseWaiters(); }, std::chrono::seconds(5)});
}

// A temporary file whose process runs under another user is that process's: the sweep may not
// signal it, so it must not take it for ended. The file of an ended process beside it goes.
TEST(AnotherUserTest, LeavesTheTemporaryFileOfAProcessItMayNotSignal) {
    ScopedTemporaryDirectory directory;
    std::filesystem::permissions(directory.Path(), std::filesystem::perms::all);
    const auto rootProcess = static_cast<std::uint32_t>(::getpid());
    const std::filesystem::path running =
        directory.Path() / TemporaryFileName(std::string_view("record.json"), rootProcess, 0);
    const std::filesystem::path ended =
        directory.Path() / TemporaryFileName(std::string_view("record.json"), endedProcess, 0);
    testing::WriteBytes(running, "new");
    testing::WriteBytes(ended, "old");
    const std::u16string recordPath = directory.Text() + u"record.json";
    ExpectAsAnotherUser([&] {
        const std::size_t removed = SystemPlatform().RemoveStaleTemporaryFiles(recordPath);
        return Expect(removed == 1, "one file is removed") &&
               Expect(std::filesystem::exists(running), "the running process's file stays") &&
               Expect(!std::filesystem::exists(ended), "the ended process's file goes");
    });
}

}  // namespace
}  // namespace lumenpyx::platform

#endif
