/*
 * Sums Pearson's statistic over the categories that have a share and turns it into a p-value
 * through the regularised incomplete gamma function. The tail comes from a series or a continued
 * fraction, depending on which suits the size of the argument.
 */
#include "chi_square.h"

#include <cmath>

namespace lumenpyx::authoring {
namespace {

constexpr double precision = 1e-14;
constexpr int iterationLimit = 1000;
constexpr double tiny = 1e-300;

// The regularised lower incomplete gamma P(a, x) by its series; good for x < a + 1.
double LowerSeries(double a, double x) {
    // Each term is the one before times x / (a + n). For a = 1, x = 1 the terms 1, 1/2, 1/6 and so
    // on sum to e - 1, and the factor 1/e below makes that 0.632.
    double term = 1.0 / a;
    double sum = term;
    for (int n = 1; n < iterationLimit; ++n) {
        term *= x / (a + n);
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * precision) {
            break;
        }
    }
    // The factor is put together from logarithms, so that a large a does not overflow the power or
    // the gamma function.
    return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// The regularised upper incomplete gamma Q(a, x) by its continued fraction (Lentz's method);
// good for x >= a + 1.
double UpperFraction(double a, double x) {
    double b = x + 1.0 - a;
    double c = 1.0 / tiny;
    double d = 1.0 / b;
    double fraction = d;
    for (int n = 1; n < iterationLimit; ++n) {
        const double an = -n * (n - a);
        b += 2.0;
        d = an * d + b;
        // A denominator at or near zero is replaced by a tiny value, so that the reciprocal below
        // stays finite.
        if (std::fabs(d) < tiny) {
            d = tiny;
        }
        c = b + an / c;
        if (std::fabs(c) < tiny) {
            c = tiny;
        }
        d = 1.0 / d;
        const double step = d * c;
        fraction *= step;
        if (std::fabs(step - 1.0) < precision) {
            break;
        }
    }
    return std::exp(-x + a * std::log(x) - std::lgamma(a)) * fraction;
}

}  // namespace

double ChiSquareUpperTail(double statistic, std::int32_t degreesOfFreedom) {
    // Also covers a single category, which leaves no degree of freedom.
    if (degreesOfFreedom <= 0 || statistic <= 0) {
        return 1.0;
    }
    const double a = degreesOfFreedom / 2.0;
    const double x = statistic / 2.0;
    // The series gives the lower part, hence the complement; the fraction gives the upper tail
    // directly.
    return x < a + 1.0 ? 1.0 - LowerSeries(a, x) : UpperFraction(a, x);
}

ChiSquareResult ChiSquareTest(const std::vector<std::int64_t>& observed,
                              const std::vector<double>& expectedShares) {
    ChiSquareResult result;
    double total = 0;
    double shareTotal = 0;
    // expectedShares must be at least as long as observed.
    for (std::size_t k = 0; k < observed.size(); ++k) {
        total += static_cast<double>(observed[k]);
        shareTotal += expectedShares[k];
    }
    if (total <= 0 || shareTotal <= 0) {
        return result;
    }
    std::int32_t categories = 0;
    for (std::size_t k = 0; k < observed.size(); ++k) {
        if (expectedShares[k] <= 0) {
            if (observed[k] > 0) {
                result.pValue = 0;
                return result;
            }
            continue;
        }
        // Dividing by the sum of the shares allows any scale. Counts 30 and 10 with shares 1 and 1
        // expect 20 each, so the statistic is 5 + 5 = 10 with one degree of freedom.
        const double expected = total * expectedShares[k] / shareTotal;
        const double difference = static_cast<double>(observed[k]) - expected;
        result.statistic += difference * difference / expected;
        ++categories;
    }
    result.degreesOfFreedom = categories - 1;
    result.pValue = ChiSquareUpperTail(result.statistic, result.degreesOfFreedom);
    return result;
}

}  // namespace lumenpyx::authoring
