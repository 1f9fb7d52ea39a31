// The order of the system calls that replace a file: the new bytes reach the disk before the
// rename makes them the file, and the folder after it, or at the caller's later flush.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/scoped_temporary_directory.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>

namespace {

// Set only while a test watches one replacement; the calls seen meanwhile, in order.
std::atomic<bool> recording{false};
std::vector<std::string> calls;

template <typename Function>
Function LibraryFunction(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// These replacements of the C library's calls note what is flushed and renamed, then forward.
extern "C" int fsync(int descriptor) {
    if (recording.load()) {
        struct stat status {};
        const bool file = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
        calls.push_back(file ? "flush file of " + std::to_string(status.st_size) + " bytes"
                             : "flush folder");
    }
    static const auto library = LibraryFunction<int (*)(int)>("fsync");
    return library(descriptor);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (recording.load()) {
        calls.push_back("rename");
    }
    static const auto library = LibraryFunction<int (*)(const char*, const char*)>("rename");
    return library(from, to);
}
#endif

namespace lumenpyx::platform {
namespace {

TEST(ReplaceFileOrder, FlushesTheNewBytesBeforeTheRenameAndTheFolderAfterIt) {
#if defined(_WIN32)
    GTEST_SKIP() << "the Windows calls come through the import table, which a test program "
                    "cannot replace";
#else
    testing::ScopedTemporaryDirectory directory;
    calls.clear();
    recording = true;
    const bool replaced = static_cast<bool>(
        SystemPlatform().ReplaceFile(directory.Text() + u"record.json", "second"));
    recording = false;
    ASSERT_TRUE(replaced);
    const std::vector<std::string> expected = {"flush file of 6 bytes", "rename", "flush folder"};
    EXPECT_EQ(calls, expected);
#endif
}

// A replacement that leaves its rename's durability to the caller flushes no folder; the
// caller's FlushFolder does, later.
TEST(ReplaceFileOrder, LeavesTheFolderToTheCallersFlush) {
#if defined(_WIN32)
    GTEST_SKIP() << "the Windows calls come through the import table, which a test program "
                    "cannot replace";
#else
    testing::ScopedTemporaryDirectory directory;
    const std::u16string record = directory.Text() + u"record.json";
    calls.clear();
    recording = true;
    const bool replaced = static_cast<bool>(SystemPlatform().ReplaceFileFrom(
        record, BytesInOnePiece("pieces"), RenameDurability::leftToCaller));
    const std::vector<std::string> replacement = calls;
    SystemPlatform().FlushFolder(record);
    recording = false;
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replacement, (std::vector<std::string>{"flush file of 6 bytes", "rename"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"flush file of 6 bytes", "rename", "flush folder"}));
#endif
}

}  // namespace
}  // namespace lumenpyx::platform
