#pragma once

namespace noctivor::platform {

// Seconds since local midnight, in hundredths.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double SecondsSinceMidnight() = 0;
};

}  // namespace noctivor::platform
