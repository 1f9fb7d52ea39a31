/*
 * Tests how a layer's chosen strategy is looked up, first by FirstHitStrategy on one layer and
 * then by ExperimentManager::QueryStrategy on the whole table. The answer is the id of the first
 * strategy with a nonzero hit, or 0 if the layer is absent or has no hit. Further tests check that
 * a query inserts nothing, waits for manager.lock and gives steady answers to several threads.
 */
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/experiment_manager.h"

namespace lumenpyx {
namespace {

// Strategies as (id, hit) pairs.
LayerEntry Layer(const std::u16string& id,
                 std::initializer_list<std::pair<std::int32_t, std::int32_t>> strategies) {
    // Percentage, ver and the other fields stay at their defaults; the cases differ only in ids,
    // hits and order.
    LayerEntry layer;
    layer.id = id;
    for (const auto& [strategyId, hit] : strategies) {
        StrategyEntry strategy;
        strategy.id = strategyId;
        strategy.hit = hit;
        layer.strategies.push_back(strategy);
    }
    return layer;
}

struct FirstHitCase {
    const char* name;
    LayerEntry layer;
    // 0 is ambiguous: it means no hit, but also a hit on a strategy whose id is 0.
    std::int32_t expected;
};

void PrintTo(const FirstHitCase& firstHit, std::ostream* out) {
    *out << firstHit.name;
}

class FirstHitStrategyCase : public ::testing::TestWithParam<FirstHitCase> {};

TEST_P(FirstHitStrategyCase, AnswersTheFirstHitInVectorOrder) {
    EXPECT_EQ(FirstHitStrategy(GetParam().layer), GetParam().expected);
}

// Vector order decides, not the size of the id: with 4 and 2 both hit, 4 comes first and wins. A
// hit of -1 counts like any other nonzero value, and a hit on id 0 ends the search although 8 is
// hit too.
INSTANTIATE_TEST_SUITE_P(
    Layers, FirstHitStrategyCase,
    ::testing::Values(
        FirstHitCase{"NoStrategies", Layer(u"L", {}), 0},
        FirstHitCase{"NoHit", Layer(u"L", {{7, 0}, {8, 0}}), 0},
        FirstHitCase{"OnlyHit", Layer(u"L", {{7, 0}, {8, 1}}), 8},
        FirstHitCase{"TwoHitsGiveTheEarlier", Layer(u"L", {{9, 0}, {4, 1}, {2, 1}}), 4},
        FirstHitCase{"AnyNonZeroHitCounts", Layer(u"L", {{7, 0}, {5, -1}, {6, 2}}), 5},
        FirstHitCase{"DrawnIdZero", Layer(u"L", {{0, 1}, {8, 1}}), 0},
        FirstHitCase{"NegativeId", Layer(u"L", {{-3, 1}}), -3}),
    [](const ::testing::TestParamInfo<FirstHitCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

struct QueryCase {
    const char* name;
    // May be null, which must find the same layer as the empty id.
    const char16_t* layerId;
    std::int32_t expected;
};

class QueryStrategyCase : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryStrategyCase, AnswersFromTheTableWithoutInserting) {
    ExperimentManager manager;
    for (const LayerEntry& layer :
         {Layer(u"layer", {{7, 0}, {8, 1}}), Layer(u"Layer", {{3, 1}}), Layer(u"", {{11, 1}}),
          Layer(u"none", {{1, 0}, {2, 0}}), Layer(u"zero", {{0, 1}}),
          Layer(u"two", {{5, 1}, {6, 1}}),
          Layer(u"a rather long layer id beyond any short-string buffer", {{21, 1}})}) {
        manager.layers[layer.id] = layer;
    }
    const std::size_t size = manager.layers.size();

    EXPECT_EQ(manager.QueryStrategy(GetParam().layerId), GetParam().expected);
    // A lookup through the map's operator[] would add an entry for an absent id and change the
    // size.
    EXPECT_EQ(manager.layers.size(), size);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, QueryStrategyCase,
    ::testing::Values(
        QueryCase{"Found", u"layer", 8}, QueryCase{"CaseMatters", u"Layer", 3},
        QueryCase{"CaseMattersAbsent", u"LAYER", 0}, QueryCase{"NotConfigured", u"other", 0},
        QueryCase{"PrefixIsNotAMatch", u"lay", 0}, QueryCase{"NothingHit", u"none", 0},
        QueryCase{"DrawnIdZero", u"zero", 0}, QueryCase{"TwoHitsGiveTheEarlier", u"two", 5},
        QueryCase{"EmptyId", u"", 11}, QueryCase{"NullIsTheEmptyId", nullptr, 11},
        QueryCase{"LongId", u"a rather long layer id beyond any short-string buffer", 21}),
    [](const ::testing::TestParamInfo<QueryCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

TEST(QueryStrategy, EmptyTableAnswersZero) {
    ExperimentManager manager;
    EXPECT_EQ(manager.QueryStrategy(u"layer"), 0);
    EXPECT_EQ(manager.QueryStrategy(nullptr), 0);
    EXPECT_TRUE(manager.layers.empty());
}

TEST(QueryStrategy, WaitsForTheHolderOfTheLock) {
    ExperimentManager manager;
    manager.layers[u"L"] = Layer(u"L", {{7, 1}});
    // -1 stands for no answer yet; the layer below can yield only 7 or 9.
    std::atomic<std::int32_t> answer{-1};
    // Declared outside the locked block so that it can be joined after the guard is gone; joining
    // inside would deadlock.
    std::thread query;
    {
        boost::mutex::scoped_lock guard(manager.lock);
        query = std::thread([&] { answer = manager.QueryStrategy(u"L"); });
        // Gives the query time to reach the lock. If the thread starts late, answer is still -1
        // and the check holds.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(answer.load(), -1);
        // Changed under the lock while the query waits, so the final 9 shows that the table was
        // read only after the release.
        manager.layers[u"L"].strategies[0].id = 9;
    }
    query.join();
    EXPECT_EQ(answer.load(), 9);
}

TEST(QueryStrategy, ManyThreadsAnswerAlike) {
    ExperimentManager manager;
    manager.layers[u"L"] = Layer(u"L", {{0, 0}, {42, 1}});
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                // One id is present and one absent, so both outcomes are checked while the other
                // threads query the same table.
                if (manager.QueryStrategy(u"L") != 42 || manager.QueryStrategy(u"M") != 0) {
                    ++wrong;
                }
            }
        });
    }
    // Joined before wrong is read and before the locals captured by reference go away; destroying
    // a joinable std::thread would end the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace lumenpyx
