#pragma once

namespace noctivor::platform::services {

// Seconds since local midnight, in hundredths.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double SecondsSinceMidnight() = 0;
};

}  // namespace noctivor::platform::services
