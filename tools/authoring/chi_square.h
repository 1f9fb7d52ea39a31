// Pearson's chi-square test of observed counts against expected shares.
#pragma once

#include <cstdint>
#include <vector>

namespace lumenpyx::authoring {

struct ChiSquareResult {
    double statistic = 0;
    std::int32_t degreesOfFreedom = 0;
    // The chance of a statistic at least this large if the counts follow the shares; 1 when
    // there is nothing to compare (fewer than two categories that can occur).
    double pValue = 1;
};

// observed[k] counts category k; expectedShares[k] is its expected share (any scale). A
// category with no expected share takes no part, unless it was observed, which no share
// explains: the p-value is then 0.
ChiSquareResult ChiSquareTest(const std::vector<std::int64_t>& observed,
                              const std::vector<double>& expectedShares);

// The upper tail of the chi-square distribution: Q(degreesOfFreedom / 2, statistic / 2).
double ChiSquareUpperTail(double statistic, std::int32_t degreesOfFreedom);

}  // namespace lumenpyx::authoring
