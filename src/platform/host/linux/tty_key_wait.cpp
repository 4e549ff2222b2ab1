#include "platform/host/process/tty_key_wait.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/host/process/fatal_signals.h"
#include "platform/host/process/stop_signals.h"
#include "platform/host/process/typed_ahead.h"

namespace noctivor::platform::host::process {
namespace {

// A moment to read the report before a stray key ends it.
constexpr std::chrono::milliseconds kReadingPause{300};

// Sleeps for `pause` unless a stop signal comes first.
void PauseUnlessStopped(std::chrono::milliseconds pause) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + pause;
    pollfd wake{StopSignals::WakeDescriptor(), POLLIN, 0};
    while (!StopSignals::Pending()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return;
        const int ready = poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return;
        if (ready > 0) return;  // a wake that is not a stop: nothing to sleep through
    }
}

// True when a key was read; false when a stop signal or the input's end came first.
bool ReadOneKey(int fd) {
    pollfd waits[2] = {{fd, POLLIN, 0}, {StopSignals::WakeDescriptor(), POLLIN, 0}};
    const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
    while (!StopSignals::Pending()) {
        const int ready = poll(waits, count, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;  // the loop asks whether it was a stop signal
            return false;
        }
        if (waits[0].revents != 0) {
            char byte;
            return read(fd, &byte, 1) == 1;
        }
        if (waits[1].revents != 0 && !StopSignals::Pending()) StopSignals::DrainWake();
    }
    return false;
}

}  // namespace

void AwaitKeyOnTerminal(int fd) {
    termios saved{};
    const bool isTerminal = tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        quiet.c_cc[VMIN] = 1;
        quiet.c_cc[VTIME] = 0;
        FatalSignals::Arm(fd, saved);
        tcsetattr(fd, TCSANOW, &quiet);
    }
    PauseUnlessStopped(kReadingPause);
    if (isTerminal) tcflush(fd, TCIFLUSH);
    const bool keyRead = ReadOneKey(fd);
    if (isTerminal) {
        // Keys typed on after the one that ended the wait go nowhere.
        if (keyRead) DiscardTypingUntilPause(fd, std::chrono::steady_clock::now());
        tcsetattr(fd, TCSANOW, &saved);
        FatalSignals::Disarm();
    }
}

}  // namespace noctivor::platform::host::process
