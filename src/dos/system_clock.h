#pragma once

#include "services/clock.h"

namespace noctivor::platform {

// The local time of day, as the PC's clock gave it.
class SystemClock : public Clock {
public:
    double SecondsSinceMidnight() override;
};

}  // namespace noctivor::platform
