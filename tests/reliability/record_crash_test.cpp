// The record survives a host killed while it saves, and a save that fails: afterwards it is
// whole and holds either what it held before or what the cycle wrote, never a mix or nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/experiment_manager.h"
#include "reliability/data_directory.h"
#include "reliability/host_answers.h"
#include "support/child_process.h"
#include "support/failing_platform.h"
#include "support/memory_platform.h"

namespace lumenpyx::testing {
namespace {

// A record of over a megabyte, so that writing it takes milliseconds, in few layers, so that
// the rest of the cycle (a reporter search per strategy) stays short.
constexpr int largeLayerCount = 500;
constexpr std::size_t largeNameLength = 2048;
// Kills spread over the whole run, then kills at growing delays after the save has begun.
constexpr int spreadKillCount = 16;
constexpr int saveKillCount = 24;
constexpr auto saveKillStep = std::chrono::microseconds(250);

// True once an entry other than the two data files is in the folder: the save's temporary file.
bool SaveHasBegun(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name != "pyxconfig.json" && name != "pyxrecord.json") {
            return true;
        }
    }
    return false;
}

// Waits until the save has begun or the child has ended; false when it ended first.
bool WaitForTheSave(ChildProcess& child, const std::filesystem::path& folder) {
    while (!SaveHasBegun(folder)) {
        if (child.HasEnded()) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(RecordCrashTest, HostKilledDuringTheCycleLeavesTheOldOrTheNewRecord) {
    const HostInstallation host = InstallReliabilityHost();
    ScopedTemporaryDirectory work;
    const DataDirectory data(work.Path());
    // Two configurations whose records differ in every layer: the version change redraws all.
    const std::string configurations[2] = {
        CertainConfiguration(largeLayerCount, 1, 1000, largeNameLength),
        CertainConfiguration(largeLayerCount, 2, 900000, largeNameLength)};

    std::string records[2];
    std::chrono::steady_clock::duration longestRun{};
    for (int which = 0; which < 2; ++which) {
        data.WriteConfiguration(configurations[which]);
        const auto start = std::chrono::steady_clock::now();
        ChildProcess child(host.HostProgram(), ArgumentsWithoutAnswers(data.Root()));
        ASSERT_EQ(child.Wait(), 0);
        longestRun = std::max(longestRun, std::chrono::steady_clock::now() - start);
        records[which] = data.RecordBytes().value_or("");
        ASSERT_GT(records[which].size(), 1000000u);
    }
    ASSERT_NE(records[0], records[1]);

    int killedBeforeTheEnd = 0;
    int killedDuringTheSave = 0;
    int current = 1;
    for (int attempt = 0; attempt < spreadKillCount + saveKillCount; ++attempt) {
        const int next = 1 - current;
        data.WriteConfiguration(configurations[next]);
        ChildProcess child(host.HostProgram(), ArgumentsWithoutAnswers(data.Root()));
        if (attempt < spreadKillCount) {
            std::this_thread::sleep_for(longestRun * (attempt + 1) * 11 / (spreadKillCount * 10));
        } else if (WaitForTheSave(child, data.ConfigurationPath().parent_path())) {
            std::this_thread::sleep_for(saveKillStep * (attempt - spreadKillCount));
            killedDuringTheSave += !child.HasEnded();
        }
        child.Kill();
        killedBeforeTheEnd += child.Wait() != 0;

        const std::optional<std::string> record = data.RecordBytes();
        ASSERT_TRUE(record.has_value()) << "kill " << attempt;
        const bool old = *record == records[current];
        ASSERT_TRUE(old || *record == records[next])
            << "kill " << attempt << ": the record is neither the old nor the new one ("
            << record->size() << " bytes)";
        current = old ? current : next;
    }
    EXPECT_GT(killedBeforeTheEnd, 0) << "no kill came before the end of a run";
    EXPECT_GT(killedDuringTheSave, 0) << "no kill came while the record was being saved";
}

struct FailedSave {
    const char* name;
    FailureMode mode;
};

class RecordFailedSaveTest : public ::testing::TestWithParam<FailedSave> {};

// A full disk or a refused write: the replacement fails; the old record stays whole, and the
// host still gets 1 and the new draw for this process.
TEST_P(RecordFailedSaveTest, KeepsTheOldRecordWhole) {
    MemoryPlatform memory;
    FailingPlatform failing(memory);
    platform::ScopedPlatform scope(failing);
    const std::u16string recordPath = u"C:\\data\\data\\pyxrecord.json";
    const std::u16string configurationPath = u"C:\\data\\data\\pyxconfig.json";

    memory.AddFile(configurationPath, CertainConfiguration(3, 1, 10));
    {
        ExperimentManager first;
        ASSERT_EQ(first.Start(u"C:\\data"), 1);
    }
    const std::optional<std::string> oldRecord = memory.FileBytes(recordPath);
    ASSERT_TRUE(oldRecord.has_value());

    memory.AddFile(configurationPath, CertainConfiguration(3, 2, 20));
    failing.FailCall(Operation::replaceFile, failing.CallCount(Operation::replaceFile) + 1,
                     GetParam().mode);
    ExperimentManager second;
    EXPECT_EQ(second.Start(u"C:\\data"), 1);

    EXPECT_EQ(memory.FileBytes(recordPath), oldRecord);
    EXPECT_EQ(second.QueryStrategy(u"layer-2"), 22);
}

INSTANTIATE_TEST_SUITE_P(Modes, RecordFailedSaveTest,
                         ::testing::Values(FailedSave{"Once", FailureMode::once},
                                           FailedSave{"ForGood", FailureMode::fromThenOn}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lumenpyx::testing
