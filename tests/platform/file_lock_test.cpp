// The system's file lock: one holder at a time (two opens in one process count as two holders),
// waited for with a bound, refused where no regular file can be had, and left on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "support/file_bytes.h"
#include "support/scoped_temporary_directory.h"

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

}  // namespace
}  // namespace lumenpyx::platform
