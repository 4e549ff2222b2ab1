#pragma once

#include "services/clock.h"

namespace noctivor::dos {

// The local time of day, as the PC's clock gave it.
class SystemClock : public services::Clock {
public:
    double SecondsSinceMidnight() override;
};

}  // namespace noctivor::dos
