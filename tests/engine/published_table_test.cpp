// The table a finished cycle publishes: queries before the cycle see the empty table, queries
// during it wait for it, queries after it read the final table without the lock. Run under
// ThreadSanitizer too, where a read that is not ordered after the cycle's writes shows.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/experiment_manager.h"
#include "engine_fixture.h"
#include "platform/platform_wrapper.h"

namespace lumenpyx {
namespace {

using testing::EngineFixture;

const std::u16string dataDirectory = u"C:\\work\\";
const std::u16string configurationPath = u"C:\\work\\data\\pyxconfig.json";

// The record assigns A strategy 5; the configuration bumps A to strategy 6 and adds B with 3.
// While the cycle runs, the table holds the record's A = 5 for a while: a query must never
// answer it.
const char* const record =
    R"([{"id":"A","ver":1,"consistent":1,"strategies":[{"id":5,"hit":1,"percentage":100}]}])";
const char* const configuration =
    R"([{"id":"A","ver":2,"consistent":1,"strategies":[{"id":6,"percentage":100}]},
        {"id":"B","ver":1,"consistent":1,"strategies":[{"id":3,"percentage":100}]}])";
constexpr std::int32_t finalA = 6;
constexpr std::int32_t finalB = 3;

// Holds the cycle inside its configuration read, with the lock held and the record's table
// loaded, until the test opens the gate.
class GateOnConfigurationRead : public platform::PlatformWrapper {
  public:
    using PlatformWrapper::PlatformWrapper;

    platform::ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                           std::string& bytes) override {
        if (path == configurationPath && !passed.exchange(true)) {
            entered.set_value();
            openedSignal.wait();
        }
        return PlatformWrapper::ReadWholeFile(path, sizeLimit, bytes);
    }
    void WaitUntilEntered() { entered.get_future().wait(); }
    void Open() { opened.set_value(); }

  private:
    std::atomic<bool> passed{false};
    std::promise<void> entered;
    std::promise<void> opened;
    std::shared_future<void> openedSignal = opened.get_future().share();
};

class PublishedTableTest : public ::testing::Test {
  protected:
    PublishedTableTest() {
        fixture.Platform().AddFile(u"C:\\work\\data\\pyxrecord.json", record);
        fixture.Platform().AddFile(configurationPath, configuration);
    }

    EngineFixture fixture;
    ExperimentManager manager;
};

TEST_F(PublishedTableTest, QueriesDuringTheCycleWaitForItAndAnswerFromTheFinalTable) {
    GateOnConfigurationRead gate(fixture.Platform());
    const platform::ScopedPlatform scope(gate);
    std::thread cycle([&] { manager.Start(dataDirectory.c_str()); });
    gate.WaitUntilEntered();

    constexpr int queryThreads = 8;
    std::vector<std::atomic<std::int32_t>> answers(queryThreads);
    std::vector<std::thread> queries;
    for (int index = 0; index < queryThreads; ++index) {
        answers[index] = -1;
        queries.emplace_back(
            [&, index] { answers[index] = manager.QueryStrategy(index % 2 == 0 ? u"A" : u"B"); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int index = 0; index < queryThreads; ++index) {
        EXPECT_EQ(answers[index].load(), -1) << "query " << index << " did not wait";
    }

    gate.Open();
    cycle.join();
    for (std::thread& query : queries) {
        query.join();
    }
    for (int index = 0; index < queryThreads; ++index) {
        EXPECT_EQ(answers[index].load(), index % 2 == 0 ? finalA : finalB) << "query " << index;
    }
}

// Every thread queries before the cycle starts and goes on through it and after it: each answer
// is the empty table's 0 or the final one, and once a thread has had the final answer for a
// layer it never has anything else for it.
TEST_F(PublishedTableTest, QueriesBeforeDuringAndAfterTheCycleSeeTheEmptyOrTheFinalTable) {
    constexpr int queryThreads = 8;
    constexpr int queriesAfterFinal = 2000;
    std::atomic<int> threadsThatQueried{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> queries;
    for (int index = 0; index < queryThreads; ++index) {
        queries.emplace_back([&] {
            bool sawFinalA = false;
            bool sawFinalB = false;
            const auto check = [&](const char16_t* layerId, std::int32_t finalAnswer,
                                   bool& sawFinal) {
                const std::int32_t answer = manager.QueryStrategy(layerId);
                if (answer == finalAnswer) {
                    sawFinal = true;
                } else if (answer != 0 || sawFinal) {
                    ++wrong;
                }
            };
            check(u"A", finalA, sawFinalA);
            ++threadsThatQueried;
            for (int afterFinal = 0; afterFinal < queriesAfterFinal;) {
                check(u"A", finalA, sawFinalA);
                check(u"B", finalB, sawFinalB);
                if (sawFinalA && sawFinalB) {
                    ++afterFinal;
                }
            }
        });
    }
    while (threadsThatQueried.load() < queryThreads) {
        std::this_thread::yield();
    }
    EXPECT_EQ(manager.Start(dataDirectory.c_str()), 1);
    for (std::thread& query : queries) {
        query.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

// A thread that was running all along and learns of the cycle's end only through a relaxed
// flag: nothing but the publication orders its reads after the cycle's writes, which is what
// ThreadSanitizer checks here.
TEST_F(PublishedTableTest, AQueryOrderedAfterTheCycleOnlyByThePublicationReadsTheFinalTable) {
    std::atomic<bool> cycleEnded{false};
    std::atomic<std::int32_t> answer{-1};
    std::thread query([&] {
        while (!cycleEnded.load(std::memory_order_relaxed)) {
            std::this_thread::yield();
        }
        answer = manager.QueryStrategy(u"B");
    });
    manager.Start(dataDirectory.c_str());
    cycleEnded.store(true, std::memory_order_relaxed);
    query.join();
    EXPECT_EQ(answer.load(), finalB);
}

TEST_F(PublishedTableTest, AfterTheCycleAQueryDoesNotWaitForTheLock) {
    manager.Start(dataDirectory.c_str());
    std::promise<std::int32_t> answer;
    std::future<std::int32_t> answered = answer.get_future();
    std::thread query;
    {
        const boost::mutex::scoped_lock guard(manager.lock);
        query = std::thread([&] { answer.set_value(manager.QueryStrategy(u"A")); });
        EXPECT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    query.join();
    EXPECT_EQ(answered.get(), finalA);
}

}  // namespace
}  // namespace lumenpyx
