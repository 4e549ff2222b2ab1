#include "platform/dos/system_clock.h"

#include <sys/time.h>

#include <ctime>

namespace noctivor::platform::dos {

double SystemClock::SecondsSinceMidnight() {
    timeval now {};
    gettimeofday(&now, nullptr);
    std::tm local {};
    const std::time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    const int hundredths = static_cast<int>(now.tv_usec / 10000);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + hundredths / 100.0;
}

}  // namespace noctivor::platform::dos
