#include "shared/random_between.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace noctivor {
namespace {

TEST(RandomBetween, CoversTheBoundsExactly) {
    struct Case {
        int hi, lo;
    } cases[] = {{33, 2}, {35, 1}, {7, 1}, {77, 61}};
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int step = 0; step < 10000; ++step) {
            seen.insert(RandomBetween(Int16(static_cast<std::int16_t>(c.hi)), Int16(static_cast<std::int16_t>(c.lo)),
                                      step / 10000.0)
                            .value());
        }
        EXPECT_EQ(*seen.begin(), c.lo);
        EXPECT_EQ(*seen.rbegin(), c.hi);
        EXPECT_EQ(static_cast<int>(seen.size()), c.hi - c.lo + 1);
    }
    EXPECT_EQ(RandomBetween(33, 2, std::nextafter(1.0, 0.0)).value(), 33);
}

TEST(RandomBetween, RaisesOddResultsWhenBothBoundsAreEven) {
    std::set<int> seen;
    for (int step = 0; step < 1000; ++step) seen.insert(RandomBetween(10, 4, step / 1000.0).value());
    EXPECT_EQ(seen, (std::set<int>{4, 6, 8, 10}));
    // With an odd bound the rule does not apply.
    EXPECT_EQ(RandomBetween(9, 4, 1.5 / 6).value(), 5);
}

}  // namespace
}  // namespace noctivor
