#include "backends/headless/stdin_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/stop_signals.h"
#include "platform/services/run_end.h"

namespace noctivor::backends::headless {

int StdinKeyboard::ReadByte() {
    // No timeout: the run sleeps until a key, the end of the input or a stop
    // signal, and an idle run costs no wake-ups at all.
    pollfd waits[2] = {{fd_, POLLIN, 0}, {platform::host::StopSignals::WakeDescriptor(), POLLIN, 0}};
    const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
    for (;;) {
        platform::host::StopSignals::EndRunIfPending();
        const int ready = poll(waits, count, -1);
        platform::host::StopSignals::EndRunIfPending();
        if (ready < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;  // asked again above
            return -2;
        }
        if (waits[0].revents != 0) break;
        if (waits[1].revents != 0) platform::host::StopSignals::DrainWake();  // woken for nothing that ends a run
    }
    unsigned char byte = 0;
    for (;;) {
        const ssize_t n = read(fd_, &byte, 1);
        if (n == 1) return byte;
        if (n == 0) return -2;
        if (errno == EINTR) {
            platform::host::StopSignals::EndRunIfPending();
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
        return -2;
    }
}

ByteString StdinKeyboard::Poll() {
    if (awaitingNewKey_) {
        awaitingNewKey_ = false;
        if (beforeWait_) beforeWait_();
    }
    const int first = ReadByte();
    if (first == -1) return {};
    if (first == -2) platform::services::EndRun(platform::services::ExitStatus::kInputEnded);
    ByteString key = CharOf(static_cast<std::uint8_t>(first));
    if (first == 0) {
        int scan;
        while ((scan = ReadByte()) == -1) {
        }
        if (scan == -2) platform::services::EndRun(platform::services::ExitStatus::kInputEnded);
        key += CharOf(static_cast<std::uint8_t>(scan));
    }
    awaitingNewKey_ = true;
    return key;
}

}  // namespace noctivor::backends::headless
