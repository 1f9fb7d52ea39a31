// A second program holds the record open while a host starts, as a scanner or an indexer
// opens a freshly written file for a moment. Windows then refuses to rename over the record;
// the host tries again for a bounded time, so a short hold costs the save nothing, and a hold
// past the bound leaves the old record whole and no temporary file behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/temporary_file_name.h"
#include "reliability/data_directory.h"
#include "reliability/host_answers.h"
#include "support/file_holder.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx::testing {
namespace {

constexpr int layerCount = 4;
const std::string firstConfiguration = CertainConfiguration(layerCount, 1, 100);
// A new version of every layer: a save that lands changes every strategy in the record.
const std::string secondConfiguration = CertainConfiguration(layerCount, 2, 200);

// The waits of the Windows backend's tries, all of them.
constexpr std::chrono::milliseconds RetryBound() {
    std::uint32_t total = 0;
    for (std::uint32_t wait = 1; wait < platform::held_file_retry::tries; ++wait) {
        total += wait * platform::held_file_retry::waitStepMilliseconds;
    }
    return std::chrono::milliseconds(total);
}

bool HasTemporaryFile(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (platform::TemporaryFileProcess(std::string_view("pyxrecord.json"),
                                           entry.path().filename().string())) {
            return true;
        }
    }
    return false;
}

class HeldRecordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data.WriteConfiguration(firstConfiguration);
        ASSERT_EQ(RunForAnswers(host, data.Root(), {}).exitCode, 0);
        oldRecord = data.RecordBytes().value_or("");
        ASSERT_FALSE(oldRecord.empty());
        data.WriteConfiguration(secondConfiguration);
    }

    // A host's run, with how long it took.
    std::chrono::steady_clock::duration TimedRun(HostAnswers& answers) {
        const auto start = std::chrono::steady_clock::now();
        answers = RunForAnswers(host, data.Root(), {LayerName(0)});
        return std::chrono::steady_clock::now() - start;
    }

    const HostInstallation host = InstallReliabilityHost();
    ScopedTemporaryDirectory work;
    const DataDirectory data{work.Path()};
    std::string oldRecord;
};

TEST_F(HeldRecordTest, AHolderThatLetsGoAfter200MillisecondsDelaysTheSaveOnly) {
    FileHolder holder(data.RecordPath(), "200");
    ASSERT_TRUE(holder.Holds());
    HostAnswers answers;
    TimedRun(answers);
    EXPECT_EQ(answers.exitCode, 0);
    EXPECT_EQ(answers.strategies[LayerName(0)], 200);
    EXPECT_EQ(holder.Wait(), 0);
    const std::string saved = data.RecordBytes().value_or("");
    EXPECT_NE(saved, oldRecord);
    EXPECT_NE(saved.find("\"id\" : 200"), std::string::npos);
    EXPECT_FALSE(HasTemporaryFile(data.RecordPath().parent_path()));
}

// POSIX renames over a file that others hold open, so only Windows refuses the save.
TEST_F(HeldRecordTest, AHolderThatNeverLetsGoLeavesTheOldRecordWithinTheBound) {
    HostAnswers answers;
    const auto unheld = TimedRun(answers);
    ASSERT_EQ(answers.exitCode, 0);
    // The run above saved; the held run starts from the first record again.
    data.WriteRecord(oldRecord);

    FileHolder holder(data.RecordPath(), "forever");
    ASSERT_TRUE(holder.Holds());
    const auto held = TimedRun(answers);
    EXPECT_EQ(answers.exitCode, 0);
    // The host answers what it drew, whether the record took it or not.
    EXPECT_EQ(answers.strategies[LayerName(0)], 200);
#if defined(_WIN32)
    EXPECT_EQ(data.RecordBytes(), oldRecord);
    // The bound, and the cycle's own time beside it with room for a loaded machine.
    EXPECT_LT(held, unheld * 3 + RetryBound() + std::chrono::seconds(2))
        << std::chrono::duration_cast<std::chrono::milliseconds>(held).count() << " ms";
#else
    EXPECT_NE(data.RecordBytes(), oldRecord);
    static_cast<void>(unheld);
    static_cast<void>(held);
#endif
    EXPECT_FALSE(HasTemporaryFile(data.RecordPath().parent_path()));
}

}  // namespace
}  // namespace lumenpyx::testing
