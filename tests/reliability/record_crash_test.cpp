// The record survives a host killed while it saves, and a save that fails: afterwards it is
// whole and holds either what it held before or what the cycle wrote, never a mix or nothing,
// and the next save removes the temporary file a killed one left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "engine/experiment_manager.h"
#include "platform/temporary_file_name.h"
#include "reliability/data_directory.h"
#include "reliability/host_answers.h"
#include "support/child_process.h"
#include "support/failing_platform.h"
#include "support/memory_platform.h"

namespace lumenpyx::testing {
namespace {

// A record of a megabyte in few layers, so that its save takes milliseconds (the write, then
// the flush to disk) while the rest of the cycle stays short.
constexpr int largeLayerCount = 40;
constexpr std::size_t largeNameLength = 25600;
// Kill points: the test command's count for this build, or LUMENPYX_KILL_POINTS
// (scripts/kill-test.sh runs thousands).
constexpr int defaultKillPoints = LUMENPYX_RELIABILITY_KILL_POINTS;
// One kill in this many is spread over the whole run; the others over the save, from the
// moment its temporary file appears to a tenth past its measured length, densest at its start,
// where the write is short beside the flush to disk that follows it.
constexpr int wholeRunEvery = 8;

int KillPoints() {
    const char* asked = std::getenv("LUMENPYX_KILL_POINTS");
    const int points = asked != nullptr ? std::atoi(asked) : 0;
    return points > 0 ? points : defaultKillPoints;
}

// The i-th point of a sequence that spreads any number of its first points evenly over [0, 1).
double SpreadFraction(int index) {
    const double goldenRatioPart = 0.6180339887498949;
    const double value = goldenRatioPart * (index + 1);
    return value - static_cast<double>(static_cast<long long>(value));
}

// The temporary files of the record's saves in the folder, by name.
std::set<std::string> TemporaryFiles(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (platform::TemporaryFileProcess(std::string_view("pyxrecord.json"), name)) {
            names.insert(name);
        }
    }
    return names;
}

// Waits until a temporary file not among those left before appears, or the child ends; the
// moment it appeared, or empty when the child ended first.
std::optional<std::chrono::steady_clock::time_point> WaitForTheSave(
    ChildProcess& child, const std::filesystem::path& folder, const std::set<std::string>& left) {
    for (;;) {
        for (const std::string& name : TemporaryFiles(folder)) {
            if (left.count(name) == 0) {
                return std::chrono::steady_clock::now();
            }
        }
        if (child.HasEnded()) {
            return std::nullopt;
        }
        std::this_thread::yield();
    }
}

// Where a kill landed, told by what it left behind.
enum class Landing { beforeTheSave, insideTheWrite, beforeTheRename, afterTheRename, afterTheEnd };
constexpr const char* landingNames[] = {"before the save", "inside the write",
                                        "between the write and the rename", "after the rename",
                                        "after the host had ended"};

TEST(RecordCrashTest, HostKilledAnywhereInTheSaveLeavesTheOldOrTheNewRecordAndNoTemporaryFile) {
    const HostInstallation host = InstallReliabilityHost();
    ScopedTemporaryDirectory work;
    const DataDirectory data(work.Path());
    const std::filesystem::path folder = data.RecordPath().parent_path();
    // Two configurations whose records differ in every layer: the version change redraws all.
    const std::string configurations[2] = {
        CertainConfiguration(largeLayerCount, 1, 1000, largeNameLength),
        CertainConfiguration(largeLayerCount, 2, 900000, largeNameLength)};

    // Whole runs give each record's bytes, the length of a run and the length of a save.
    std::string records[2];
    std::chrono::steady_clock::duration longestRun{};
    std::chrono::steady_clock::duration shortestSave = std::chrono::hours(1);
    for (int run = 0; run < 4; ++run) {
        const int which = run % 2;
        data.WriteConfiguration(configurations[which]);
        const auto start = std::chrono::steady_clock::now();
        ChildProcess child(host.HostProgram(), ArgumentsWithoutAnswers(data.Root()));
        const auto saveBegan = WaitForTheSave(child, folder, {});
        while (!child.HasEnded() && !TemporaryFiles(folder).empty()) {
            std::this_thread::yield();
        }
        const auto saveEnded = std::chrono::steady_clock::now();
        ASSERT_EQ(child.Wait(), 0);
        longestRun = std::max(longestRun, std::chrono::steady_clock::now() - start);
        if (saveBegan.has_value()) {
            shortestSave = std::min(shortestSave, saveEnded - *saveBegan);
        }
        records[which] = data.RecordBytes().value_or("");
        ASSERT_GT(records[which].size(), 1000000u);
    }
    ASSERT_NE(records[0], records[1]);

    const int killPoints = KillPoints();
    int landings[std::size(landingNames)] = {};
    std::set<std::string> left;
    int current = 1;
    for (int kill = 0; kill < killPoints; ++kill) {
        const int next = 1 - current;
        data.WriteConfiguration(configurations[next]);
        ChildProcess child(host.HostProgram(), ArgumentsWithoutAnswers(data.Root()));
        bool saveSeen = false;
        if (kill % wholeRunEvery == 0) {
            std::this_thread::sleep_for(longestRun * SpreadFraction(kill / wholeRunEvery));
        } else if (const auto saveBegan = WaitForTheSave(child, folder, left)) {
            saveSeen = true;
            const double fraction = SpreadFraction(kill);
            std::this_thread::sleep_until(*saveBegan +
                                          shortestSave * 11 / 10 * fraction * fraction);
        }
        const bool endedBeforeTheKill = child.HasEnded();
        child.Kill();
        child.Wait();

        const std::optional<std::string> record = data.RecordBytes();
        ASSERT_TRUE(record.has_value()) << "kill " << kill;
        const bool old = *record == records[current];
        ASSERT_TRUE(old || *record == records[next])
            << "kill " << kill << ": the record is neither the old nor the new one ("
            << record->size() << " bytes)";

        const std::set<std::string> temporaries = TemporaryFiles(folder);
        std::optional<std::uintmax_t> ownSize;
        for (const std::string& name : temporaries) {
            if (left.count(name) == 0) {
                ownSize = std::filesystem::file_size(folder / name);
            }
        }
        // A host that began its save has removed what earlier kills left.
        if (saveSeen || ownSize.has_value() || !old) {
            for (const std::string& name : left) {
                EXPECT_EQ(temporaries.count(name), 0u)
                    << "kill " << kill << ": " << name << " survived a later save";
            }
        }
        const Landing landing = endedBeforeTheKill ? Landing::afterTheEnd
                                : !old             ? Landing::afterTheRename
                                : !ownSize.has_value()
                                    ? Landing::beforeTheSave
                                    : (*ownSize < records[next].size() ? Landing::insideTheWrite
                                                                       : Landing::beforeTheRename);
        ++landings[static_cast<int>(landing)];
        left = temporaries;
        current = old ? current : next;
    }

    ChildProcess last(host.HostProgram(), ArgumentsWithoutAnswers(data.Root()));
    ASSERT_EQ(last.Wait(), 0);
    EXPECT_EQ(TemporaryFiles(folder), std::set<std::string>{}) << "a temporary file survived";

    std::ostringstream summary;
    summary << killPoints << " kills:";
    for (std::size_t landing = 0; landing < std::size(landingNames); ++landing) {
        summary << (landing == 0 ? " " : ", ") << landings[landing] << " " << landingNames[landing];
    }
    std::cout << summary.str() << std::endl;
    RecordProperty("kills", summary.str());
    const int insideTheSave = landings[static_cast<int>(Landing::insideTheWrite)] +
                              landings[static_cast<int>(Landing::beforeTheRename)];
    EXPECT_GT(landings[static_cast<int>(Landing::beforeTheSave)], 0) << summary.str();
    EXPECT_GT(insideTheSave, 0) << summary.str();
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
