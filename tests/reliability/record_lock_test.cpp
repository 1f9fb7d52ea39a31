// Hosts started together on one data directory agree: each answers what the record holds at
// the end, also when their draws would differ (the draw is seeded with the second, so the
// hosts are started in two groups on either side of a second's boundary), and a host killed
// while it holds the record's lock does not hold up the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/document_schema.h"
#include "engine/experiment_manager.h"
#include "json/value.h"
#include "platform/platform.h"
#include "reliability/data_directory.h"
#include "reliability/host_answers.h"
#include "support/child_process.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx::testing {
namespace {

constexpr int hostCount = 16;
constexpr int roundCount = 4;
// Four equal strategies in each layer. The layers make a cycle last longer than the time
// between the groups, so that the second group reads the record before the first has saved
// it; where a cycle costs far more (Wine, ThreadSanitizer) fewer of them keep sixteen cycles
// in a row well inside the cycle's 5-second wait. Two seeds give the same answers for twelve
// layers about once in 16 million.
constexpr int layerCount = LUMENPYX_RELIABILITY_LOAD_DIVISOR == 1 ? 48 : 12;
constexpr int strategyCount = 4;
// The first group starts this long before a second's boundary, the second this long after
// (both shifted by the hosts' start-up).
constexpr auto groupLead = std::chrono::milliseconds(10);
constexpr auto groupLag = std::chrono::milliseconds(10);
// Far below the cycle's own 5-second wait: a killed holder's lock is free at once.
constexpr std::uint32_t freedLockWaitMilliseconds = 1000;

std::string RoundLayer(int round, int index) {
    return "round-" + std::to_string(round) + "-layer-" + std::to_string(index);
}

// Layers the record does not hold yet, each of equal strategies: every host draws them.
std::string NewLayersConfiguration(int round) {
    std::ostringstream text;
    text << "[";
    for (int index = 0; index < layerCount; ++index) {
        text << (index == 0 ? "" : ",") << "{\"id\":\"" << RoundLayer(round, index)
             << "\",\"ver\":1,\"consistent\":1,\"strategies\":[";
        for (int strategy = 0; strategy < strategyCount; ++strategy) {
            text << (strategy == 0 ? "" : ",") << "{\"id\":" << 10 * index + strategy + 1
                 << ",\"percentage\":" << 100 / strategyCount << "}";
        }
        text << "]}";
    }
    text << "]";
    return text.str();
}

// The strategy the record holds for each layer.
std::map<std::string, int> RecordedStrategies(const DataDirectory& data) {
    PnJson::Document document;
    std::map<std::string, int> strategies;
    if (document.LoadFile(data.RecordPath().u16string().c_str()) == 0) {
        return strategies;
    }
    LayerTable layers;
    ReadLayers(document, layers);
    for (const auto& [id, layer] : layers) {
        strategies[std::string(id.begin(), id.end())] = FirstHitStrategy(layer);
    }
    return strategies;
}

void SleepUntil(std::chrono::system_clock::time_point moment) {
    std::this_thread::sleep_until(moment);
}

// How long a host takes to start, reach its draw and end when it has nothing to do: a run on
// an empty data directory, the shortest of three.
std::chrono::system_clock::duration StartUpTime(const HostInstallation& host) {
    ScopedTemporaryDirectory empty;
    std::chrono::system_clock::duration shortest = std::chrono::hours(1);
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::system_clock::now();
        ChildProcess child(host.HostProgram(), ArgumentsWithoutAnswers(empty.Path()));
        child.Wait();
        shortest = std::min(shortest, std::chrono::system_clock::now() - start);
    }
    return shortest;
}

// The moment a start-up before the next second's boundary that is at least a lead away.
std::chrono::system_clock::time_point NextBoundary(std::chrono::system_clock::duration startUp) {
    const auto now = std::chrono::system_clock::now();
    auto boundary = std::chrono::ceil<std::chrono::seconds>(now + startUp + groupLead);
    return boundary - startUp;
}

TEST(RecordLockTest, HostsStartedTogetherAnswerWhatTheRecordHolds) {
    const HostInstallation host = InstallReliabilityHost();
    ScopedTemporaryDirectory work;
    const DataDirectory data(work.Path());
    // The groups straddle the second's boundary where the hosts draw, a start-up after they
    // were started.
    const auto startUp = StartUpTime(host);
    for (int round = 0; round < roundCount; ++round) {
        data.WriteConfiguration(NewLayersConfiguration(round));
        std::vector<std::string> layers;
        for (int index = 0; index < layerCount; ++index) {
            layers.push_back(RoundLayer(round, index));
        }
        std::vector<std::filesystem::path> answerFiles;
        std::vector<std::unique_ptr<ChildProcess>> hosts;
        const auto boundary = NextBoundary(startUp);
        for (int group = 0; group < 2; ++group) {
            SleepUntil(group == 0 ? boundary - groupLead : boundary + groupLag);
            for (int index = 0; index < hostCount / 2; ++index) {
                answerFiles.push_back(host.HostFolder() /
                                      ("answers-" + std::to_string(answerFiles.size()) + ".txt"));
                std::filesystem::remove(answerFiles.back());
                hosts.push_back(std::make_unique<ChildProcess>(
                    host.HostProgram(),
                    ArgumentsForAnswers(data.Root(), answerFiles.back(), layers)));
            }
        }
        std::vector<HostAnswers> answers;
        for (int index = 0; index < hostCount; ++index) {
            answers.push_back(ReadAnswers(answerFiles[index], hosts[index]->Wait()));
        }

        const std::map<std::string, int> recorded = RecordedStrategies(data);
        ASSERT_EQ(recorded.size(), static_cast<std::size_t>(layerCount)) << "round " << round;
        for (int index = 0; index < hostCount; ++index) {
            EXPECT_EQ(answers[index].exitCode, 0) << "round " << round << ", host " << index;
            EXPECT_EQ(answers[index].initialize, 1) << "round " << round << ", host " << index;
            EXPECT_EQ(answers[index].strategies, recorded)
                << "round " << round << ", host " << index << " answers other than the record";
        }
    }
}

TEST(RecordLockTest, AHolderKilledMidCycleFreesTheLock) {
    const HostInstallation host = InstallReliabilityHost();
    ScopedTemporaryDirectory work;
    const DataDirectory data(work.Path());
    // Large enough that the cycle lasts long after the lock is taken.
    data.WriteConfiguration(CertainConfiguration(500, 1, 1000, 2048));
    const std::u16string lockPath = data.RecordPath().u16string() + u".lock";

    ChildProcess holder(host.HostProgram(), ArgumentsWithoutAnswers(data.Root()));
    bool held = false;
    while (!held && !holder.HasEnded()) {
        held = platform::SystemPlatform().LockFile(lockPath, 0).status ==
               platform::FileLockStatus::timedOut;
    }
    ASSERT_TRUE(held) << "the host ended before it was seen holding the lock";
    holder.Kill();
    holder.Wait();

    EXPECT_EQ(platform::SystemPlatform().LockFile(lockPath, freedLockWaitMilliseconds).status,
              platform::FileLockStatus::held);
    const HostAnswers next = RunForAnswers(host, data.Root(), {LayerName(0)});
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_EQ(next.strategies, (std::map<std::string, int>{{LayerName(0), 1000}}));
}

}  // namespace
}  // namespace lumenpyx::testing
