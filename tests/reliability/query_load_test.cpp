// Many host threads on many tester objects, with Initialize racing the first queries: nothing
// crashes, and once a thread has seen the cycle's result, every later answer is that result.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "entry/class_object.h"
#include "lumenpyx/tester.h"
#include "reliability/data_directory.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx::testing {
namespace {

constexpr int threadCount = 64;
constexpr int testerCount = 16;
// Builds where a query costs far more (Wine, ThreadSanitizer) divide the count by this factor.
constexpr int queriesPerThread = 100000 / LUMENPYX_RELIABILITY_LOAD_DIVISOR;
// Every eighth thread calls Initialize before its queries.
constexpr int initializingEvery = 8;
constexpr int layerCount = 31;
constexpr int firstStrategyId = 500;
// The layers plus one id that is not configured.
constexpr int askedCount = layerCount + 1;

std::u16string Utf16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

const LumenpyxChar* Text(const std::u16string& text) {
    return reinterpret_cast<const LumenpyxChar*>(text.c_str());
}

struct ThreadResult {
    std::array<int, askedCount> seen{};  // the first non-zero answer per id
    int initialize = 1;
    long faults = 0;  // answers that changed after the cycle's result was seen
};

void Hammer(IJABTester* tester, bool initialize, const std::u16string& dataDirectory,
            const std::vector<std::u16string>& ids, const std::atomic<bool>& go,
            ThreadResult& result) {
    while (!go.load(std::memory_order_acquire)) {
        std::this_thread::yield();
    }
    if (initialize) {
        result.initialize = tester->Initialize(Text(dataDirectory));
    }
    bool cycleSeen = false;
    for (int query = 0; query < queriesPerThread; ++query) {
        const int asked = query % askedCount;
        const int answer = tester->QueryStrategy(Text(ids[asked]));
        if (asked == layerCount) {
            result.faults += answer != 0;
            continue;
        }
        if (answer != 0) {
            cycleSeen = true;
            if (result.seen[asked] == 0) {
                result.seen[asked] = answer;
            }
        }
        // The table is filled under the lock in one cycle: after one answer from it, all are.
        result.faults += cycleSeen && answer != result.seen[asked];
    }
}

TEST(QueryLoadTest, ManyThreadsAgreeOnTheCycleResult) {
    ScopedTemporaryDirectory work;
    const DataDirectory data(work.Path());
    data.WriteConfiguration(CertainConfiguration(layerCount, 1, firstStrategyId));
    const std::u16string dataDirectory = (work.Path() / "").u16string();

    std::vector<std::u16string> ids;
    for (int index = 0; index < layerCount; ++index) {
        ids.push_back(Utf16(LayerName(index)));
    }
    ids.push_back(u"not-configured");

    std::array<IJABTester*, testerCount> testers{};
    for (IJABTester*& tester : testers) {
        ASSERT_EQ(DllGetClassObject(&LUMENPYX_CLSID_NULL, &IID_IJABTester,
                                    reinterpret_cast<void**>(&tester)),
                  LUMENPYX_S_OK);
    }

    std::atomic<bool> go{false};
    std::vector<ThreadResult> results(threadCount);
    std::vector<std::thread> threads;
    for (int index = 0; index < threadCount; ++index) {
        threads.emplace_back(Hammer, testers[index % testerCount], index % initializingEvery == 0,
                             std::cref(dataDirectory), std::cref(ids), std::cref(go),
                             std::ref(results[index]));
    }
    go.store(true, std::memory_order_release);
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (int index = 0; index < layerCount; ++index) {
        EXPECT_EQ(testers[index % testerCount]->QueryStrategy(Text(ids[index])),
                  firstStrategyId + index);
    }
    for (int index = 0; index < threadCount; ++index) {
        const ThreadResult& result = results[index];
        EXPECT_EQ(result.initialize, 1) << "thread " << index;
        EXPECT_EQ(result.faults, 0) << "thread " << index;
        for (int layer = 0; layer < layerCount; ++layer) {
            if (result.seen[layer] != 0) {
                EXPECT_EQ(result.seen[layer], firstStrategyId + layer) << "thread " << index;
            }
        }
    }
    for (IJABTester* tester : testers) {
        EXPECT_EQ(tester->Release(), 0u);
    }
}

}  // namespace
}  // namespace lumenpyx::testing
