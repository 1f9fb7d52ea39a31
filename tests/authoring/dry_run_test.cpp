/*
 * Checks that a dry run lets reads through to the platform beneath it and refuses changes. Each
 * test makes a memory platform current, builds a DryRun on top of it in an inner block, works
 * through CurrentPlatform(), and after the block looks at the memory platform itself for traces.
 * The memory platform has to be current before the DryRun is built.
 */
#include "dry_run.h"

#include <gtest/gtest.h>

#include "diagnostics/diagnostic_log.h"
#include "support/memory_platform.h"

namespace lumenpyx::authoring {
namespace {

using platform::CurrentPlatform;
using platform::RegistryRoot;

TEST(DryRunTest, ReadsPassWritesAreRefused) {
    testing::MemoryPlatform memory;
    platform::ScopedPlatform scope(memory);
    memory.AddFile(u"C:\\d\\file.json", "[1]");
    // The log switch is global. It is set to 1 so that both the muting and the restoring can be
    // seen, and put back afterwards for the tests that follow; EXPECT does not return early, so
    // that line is reached even after a failure.
    const std::int32_t previousLog = logEnabled;
    logEnabled = 1;
    {
        DryRun dryRun;
        EXPECT_EQ(logEnabled, 0);
        // Fetched after the DryRun is built; before that it would be the memory platform, and the
        // writes below would not be refused.
        platform::Platform& system = CurrentPlatform();
        std::string bytes;
        EXPECT_EQ(system.ReadWholeFile(u"C:\\d\\file.json", 100, bytes),
                  platform::ReadFileStatus::ok);
        EXPECT_EQ(bytes, "[1]");
        EXPECT_FALSE(system.ReplaceFile(u"C:\\d\\file.json", "[2]"));
        EXPECT_FALSE(system.CreateDirectory(u"C:\\e"));
        EXPECT_EQ(system.OpenAppendFile(u"C:\\d\\log.txt", false), nullptr);
        EXPECT_FALSE(system
                         .CreateRegistryKey(RegistryRoot::currentUser, u"Software\\x",
                                            platform::registry_access::write)
                         .has_value());
        EXPECT_EQ(system.LoadModule(u"C:\\d\\rquill.dll"), nullptr);
        // The clock beneath shows through until a time is set.
        EXPECT_EQ(system.UtcSeconds(), memory.UtcSeconds());
        dryRun.SetUtcSeconds(42);
        EXPECT_EQ(system.UtcSeconds(), 42);
    }
    EXPECT_EQ(logEnabled, 1);
    logEnabled = previousLog;
    EXPECT_EQ(&CurrentPlatform(), &memory);
    EXPECT_EQ(memory.FileBytes(u"C:\\d\\file.json"), "[1]");
    EXPECT_FALSE(memory.FileBytes(u"C:\\d\\log.txt").has_value());
    EXPECT_FALSE(memory.DirectoryExists(u"C:\\e"));
    EXPECT_FALSE(memory.RegistryKeyExists(RegistryRoot::currentUser, u"Software\\x"));
}

// The cycle's lock would create a lock file and the removal of stale temporary files delete
// files: a dry run does neither, and the cycle then runs as where no lock can be had.
TEST(DryRunTest, TakesNoLockAndRemovesNoFile) {
    testing::MemoryPlatform memory;
    platform::ScopedPlatform scope(memory);
    const std::u16string stale = u"C:\\d\\data\\pyxrecord.json.1f40-0.tmp";
    memory.AddFile(stale, "left");
    {
        const DryRun dryRun;
        platform::Platform& system = CurrentPlatform();
        EXPECT_EQ(system.LockFile(u"C:\\d\\data\\pyxrecord.json.lock", 5000).status,
                  platform::FileLockStatus::cannotOpen);
        EXPECT_EQ(system.RemoveStaleTemporaryFiles(u"C:\\d\\data\\pyxrecord.json"), 0u);
    }
    // The answer above could also come from a lock that was tried and failed; the empty list shows
    // the request never got down here.
    EXPECT_TRUE(memory.LockRequests().empty());
    EXPECT_EQ(memory.FileBytes(stale), "left");
}

}  // namespace
}  // namespace lumenpyx::authoring
