#include "chi_square.h"

#include <gtest/gtest.h>

namespace lumenpyx::authoring {
namespace {

TEST(ChiSquareTest, UpperTailMatchesTheTables) {
    struct Case {
        double statistic;
        std::int32_t degreesOfFreedom;
        double pValue;
    };
    // Critical values of the usual tables, and values of the closed forms for 2, 3 and 5 degrees.
    const Case cases[] = {
        {3.841, 1, 0.05},   {6.635, 1, 0.01},   {5.991, 2, 0.05},         {2.0, 2, 0.367879},
        {18.307, 10, 0.05}, {1.0, 5, 0.962566}, {100.0, 3, 1.554159e-21}, {0.0, 4, 1.0},
    };
    for (const Case& testCase : cases) {
        EXPECT_NEAR(ChiSquareUpperTail(testCase.statistic, testCase.degreesOfFreedom),
                    testCase.pValue, testCase.pValue * 1e-3)
            << testCase.statistic << " with " << testCase.degreesOfFreedom;
    }
}

TEST(ChiSquareTest, CountsAgainstShares) {
    const ChiSquareResult exact = ChiSquareTest({700, 300}, {70, 30});
    EXPECT_DOUBLE_EQ(exact.statistic, 0);
    EXPECT_EQ(exact.degreesOfFreedom, 1);
    EXPECT_DOUBLE_EQ(exact.pValue, 1);

    // (60 - 50)^2 / 50 twice.
    const ChiSquareResult off = ChiSquareTest({60, 40}, {1, 1});
    EXPECT_DOUBLE_EQ(off.statistic, 4);
    EXPECT_NEAR(off.pValue, 0.0455, 1e-4);
}

TEST(ChiSquareTest, CategoriesWithoutShare) {
    // Never expected and never seen: no part of the test.
    const ChiSquareResult ignored = ChiSquareTest({50, 50, 0}, {50, 50, 0});
    EXPECT_EQ(ignored.degreesOfFreedom, 1);
    EXPECT_DOUBLE_EQ(ignored.pValue, 1);
    // Seen although never expected: no share explains it.
    EXPECT_DOUBLE_EQ(ChiSquareTest({50, 49, 1}, {50, 50, 0}).pValue, 0);
    // A single possible category leaves nothing to test.
    const ChiSquareResult single = ChiSquareTest({10, 0}, {100, 0});
    EXPECT_EQ(single.degreesOfFreedom, 0);
    EXPECT_DOUBLE_EQ(single.pValue, 1);
}

}  // namespace
}  // namespace lumenpyx::authoring
