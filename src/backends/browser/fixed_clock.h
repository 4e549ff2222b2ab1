// A clock that always reads the same time of day. For tests only: with the
// same reading as a native run under a frozen clock, the random source is
// re-seeded alike and the page paints the very same colours.
#pragma once

#include "platform/services/clock.h"

namespace noctivor::backends::browser {

class FixedClock : public platform::services::Clock {
public:
    explicit FixedClock(double secondsSinceMidnight) : seconds_(secondsSinceMidnight) {}
    double SecondsSinceMidnight() override { return seconds_; }

private:
    double seconds_;
};

}  // namespace noctivor::backends::browser
