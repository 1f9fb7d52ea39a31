/*
 * Checks the test double that makes chosen platform calls fail. FailingPlatform wraps a
 * MemoryPlatform, counts calls per operation and either refuses a call or hands it on. FailCall
 * sets which call fails, and the tests then compare results, counters and what reached the memory
 * behind it. Files opened through the wrapper are covered too, as their writes and flushes follow
 * the same plans.
 */
#include "support/failing_platform.h"

#include <gtest/gtest.h>

#include "support/memory_platform.h"

namespace lumenpyx::testing {
namespace {

TEST(FailingPlatformTest, TheChosenCallFailsOnceOrFromThenOn) {
    struct PlanCase {
        FailureMode mode;
        std::vector<bool> outcomes;  // of calls 1 to 5
    };
    const PlanCase cases[] = {
        {FailureMode::once, {true, true, false, true, true}},
        {FailureMode::fromThenOn, {true, true, false, false, false}},
    };
    for (const PlanCase& planCase : cases) {
        MemoryPlatform memory;
        memory.AddDirectory(u"C:\\d");
        FailingPlatform platform(memory);
        // Calls are numbered from 1, so the third call is the one made with call == 2, and
        // outcomes[2] is the first false in both modes.
        platform.FailCall(Operation::replaceFile, 3, planCase.mode);
        for (std::size_t call = 0; call < planCase.outcomes.size(); ++call) {
            SCOPED_TRACE(call + 1);
            EXPECT_EQ(static_cast<bool>(platform.ReplaceFile(u"C:\\d\\f", std::to_string(call))),
                      planCase.outcomes[call]);
        }
        // Refused calls count as well, and other operations keep their own counters.
        EXPECT_EQ(platform.CallCount(Operation::replaceFile), 5u);
        EXPECT_EQ(platform.CallCount(Operation::readWholeFile), 0u);
    }
}

TEST(FailingPlatformTest, AFailedCallNeverReachesTheTarget) {
    MemoryPlatform memory;
    memory.AddFile(u"C:\\d\\record.json", "old");
    FailingPlatform platform(memory);
    platform.FailCall(Operation::replaceFile, 1);
    EXPECT_FALSE(platform.ReplaceFile(u"C:\\d\\record.json", "new"));
    EXPECT_EQ(memory.FileBytes(u"C:\\d\\record.json"), "old");

    // Sets the status a refused read returns. FailCall without a mode fails one call only, so the
    // second read succeeds.
    platform.SetReadFailure(platform::ReadFileStatus::readFailed);
    platform.FailCall(Operation::readWholeFile, 1);
    std::string bytes;
    EXPECT_EQ(platform.ReadWholeFile(u"C:\\d\\record.json", 100, bytes),
              platform::ReadFileStatus::readFailed);
    EXPECT_EQ(platform.ReadWholeFile(u"C:\\d\\record.json", 100, bytes),
              platform::ReadFileStatus::ok);
}

TEST(FailingPlatformTest, AppendFileWritesCanFail) {
    MemoryPlatform memory;
    memory.AddDirectory(u"C:\\log");
    FailingPlatform platform(memory);
    platform.FailCall(Operation::appendWrite, 2);
    // Flushes are counted apart from writes, so the first flush fails although three writes came
    // before it.
    platform.FailCall(Operation::appendFlush, 1, FailureMode::fromThenOn);
    std::unique_ptr<platform::AppendFile> file = platform.OpenAppendFile(u"C:\\log\\a.log", false);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Write("one\n"));
    EXPECT_FALSE(file->Write("two\n"));
    EXPECT_TRUE(file->Write("three\n"));
    EXPECT_FALSE(file->Flush());
    // The refused write leaves no bytes, while the writes around it are in the file even though
    // the flush failed.
    EXPECT_EQ(memory.FileBytes(u"C:\\log\\a.log"), "one\nthree\n");
    EXPECT_EQ(platform.CallCount(Operation::appendWrite), 3u);
    EXPECT_EQ(platform.CallCount(Operation::openAppendFile), 1u);
}

}  // namespace
}  // namespace lumenpyx::testing
