// The original's bounded random integer.
#pragma once

#include "shared/int16.h"

namespace noctivor {

// r = floor((hi - lo + 1) * u + lo) for a draw u in [0, 1); when both bounds
// are even and r comes out odd, r is raised by one. High bound first, as the
// original called it.
Int16 RandomBetween(Int16 hi, Int16 lo, double u);

}  // namespace noctivor
