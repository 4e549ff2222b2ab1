#pragma once

#include "platform/services/clock.h"

namespace noctivor::platform::dos {

// The local time of day, as the PC's clock gave it.
class SystemClock : public services::Clock {
public:
    double SecondsSinceMidnight() override;
};

}  // namespace noctivor::platform::dos
