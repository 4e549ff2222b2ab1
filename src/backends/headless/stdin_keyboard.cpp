#include "backends/headless/stdin_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "dos/stop_signals.h"
#include "services/run_end.h"

namespace noctivor::platform {
namespace {

// How long one poll may wait in the kernel before it reports that no key is
// there: short enough to feel instant, long enough that waiting costs no CPU.
constexpr int kPollWaitMs = 20;

}  // namespace

int StdinKeyboard::ReadByte(int timeoutMs) {
    pollfd waits[2] = {{fd_, POLLIN, 0}, {StopSignals::WakeDescriptor(), POLLIN, 0}};
    const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
    const int ready = poll(waits, count, timeoutMs);
    StopSignals::EndRunIfPending();
    if (ready <= 0 || waits[0].revents == 0) return -1;
    unsigned char byte = 0;
    ssize_t n;
    do {
        n = read(fd_, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EAGAIN) return -1;
    if (n <= 0) return -2;
    return byte;
}

ByteString StdinKeyboard::Poll() {
    if (awaitingNewKey_) {
        awaitingNewKey_ = false;
        if (beforeWait_) beforeWait_();
    }
    const int first = ReadByte(kPollWaitMs);
    if (first == -1) return {};
    if (first == -2) EndRun(ExitStatus::kInputEnded);
    ByteString key = CharOf(static_cast<std::uint8_t>(first));
    if (first == 0) {
        int scan;
        while ((scan = ReadByte(kPollWaitMs)) == -1) {
        }
        if (scan == -2) EndRun(ExitStatus::kInputEnded);
        key += CharOf(static_cast<std::uint8_t>(scan));
    }
    awaitingNewKey_ = true;
    return key;
}

}  // namespace noctivor::platform
