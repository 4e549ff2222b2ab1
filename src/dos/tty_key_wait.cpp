/*
 * Waits for one key or a stop signal, with the terminal switched to unbuffered, silent input for
 * that time.
 */
#include "dos/tty_key_wait.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "dos/stop_signals.h"

namespace noctivor::platform {

void AwaitKeyOnTerminal(int fd) {
    termios saved {};
    const bool isTerminal = tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        quiet.c_cc[VMIN] = 1;
        quiet.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &quiet);
    }
    usleep(300000);  // a moment to read the report before a stray key ends it
    // Flushed after the pause, so keys pressed during it are dropped as well.
    if (isTerminal) tcflush(fd, TCIFLUSH);
    pollfd waits[2] = {{fd, POLLIN, 0}, {StopSignals::WakeDescriptor(), POLLIN, 0}};
    const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
    while (!StopSignals::Pending()) {
        if (poll(waits, count, -1) > 0) {
            // Any event counts, including a hangup, which would otherwise make poll return at once
            // forever.
            if (waits[0].revents != 0) {
                char byte;
                [[maybe_unused]] const ssize_t ignored = read(fd, &byte, 1);
                break;
            }
        }
    }
    if (isTerminal) tcsetattr(fd, TCSANOW, &saved);
}

}  // namespace noctivor::platform
