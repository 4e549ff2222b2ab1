#include "platform/host/process/typed_ahead.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host/process/stop_signals.h"

namespace noctivor::platform::host::process {

void DiscardTypingUntilPause(int fd, std::chrono::steady_clock::time_point lastKey) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point latest = start + kLongestDiscard;
    // Keys still waiting to be read were typed just now.
    int pending = 0;
    if (ioctl(fd, FIONREAD, &pending) == 0 && pending > 0) lastKey = start;
    tcflush(fd, TCIFLUSH);
    pollfd waits[2] = {{fd, POLLIN, 0}, {StopSignals::WakeDescriptor(), POLLIN, 0}};
    const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
    while (!StopSignals::Pending()) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point until = std::min(lastKey + kTypingPause, latest);
        if (now >= until) break;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        const int ready = poll(waits, count, static_cast<int>(wait.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;  // the loop asks whether it was a stop signal
            break;
        }
        if (waits[1].revents != 0) break;  // stopped or stopping: the terminal goes back now
        if (ready > 0 && waits[0].revents != 0) {
            if ((waits[0].revents & POLLIN) == 0) break;  // hung up or gone
            char bytes[256];
            if (read(fd, bytes, sizeof bytes) <= 0) break;
            lastKey = Clock::now();
        }
    }
    tcflush(fd, TCIFLUSH);
}

}  // namespace noctivor::platform::host::process
