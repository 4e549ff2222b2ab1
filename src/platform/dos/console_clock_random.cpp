#include "platform/dos/console_clock_random.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/host/process/tty_key_wait.h"

namespace noctivor::platform::dos {

void StdoutConsole::ShowReport(const ByteString& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void StdoutConsole::AwaitAnyKey() { host::process::AwaitKeyOnTerminal(STDIN_FILENO); }

double SystemClock::SecondsSinceMidnight() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    const std::time_t seconds = now.tv_sec;
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    const int hundredths = static_cast<int>(now.tv_usec / 10000);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + hundredths / 100.0;
}

}  // namespace noctivor::platform::dos
