#include "shared/random_between.h"

#include <cmath>

namespace noctivor {

Int16 RandomBetween(Int16 hi, Int16 lo, double u) {
    const double span = static_cast<double>(Int16(hi - lo).value()) + 1.0;
    // floor((hi - lo + 1) * u) + lo, kept below hi + 1: adding lo before the
    // floor could round a draw just below 1 up onto hi + 1.
    double steps = std::floor(span * u);
    if (steps >= span) steps = span - 1.0;
    if (steps < 0.0) steps = 0.0;
    Int16 result = Int16::Wrapping(static_cast<std::int64_t>(steps) + lo.value());
    const bool bothEven = (hi.value() % 2 == 0) && (lo.value() % 2 == 0);
    if (bothEven && (result.value() % 2 != 0)) ++result;
    return result;
}

}  // namespace noctivor
