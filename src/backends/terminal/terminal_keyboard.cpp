#include "backends/terminal/terminal_keyboard.h"

#include <poll.h>

#include "platform/host/stop_signals.h"
#include "platform/services/run_end.h"

namespace noctivor::backends::terminal {
namespace {

// How long one poll may wait before it reports that no key is there: short
// enough to feel instant, long enough that an idle run costs no CPU. Keys,
// stop signals and a change of size all end the wait at once.
constexpr int kPollWaitMs = 50;

}  // namespace

void TerminalKeyboard::ReadKeys(int timeoutMs) {
    pollfd waits[2] = {{device_.inFd(), POLLIN, 0}, {platform::host::StopSignals::WakeDescriptor(), POLLIN, 0}};
    const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
    const int ready = poll(waits, count, timeoutMs);
    platform::host::StopSignals::EndRunIfPending();
    if (ready > 0 && waits[0].revents != 0) {
        char buffer[256];
        const int n = device_.Read(buffer, sizeof buffer);
        if (n < 0) platform::services::EndRun(platform::services::ExitStatus::kInterrupted);  // the terminal hung up
        decoder_.Push(std::string_view(buffer, static_cast<std::size_t>(n)));
        for (ByteString& key : decoder_.TakeKeys()) keys_.push_back(std::move(key));
    } else if (ready == 0 && decoder_.HoldsPartialKey()) {
        // Nothing followed the Escape in time: it was a key of its own.
        for (ByteString& key : decoder_.TakeHeldKeys()) keys_.push_back(std::move(key));
    }
}

ByteString TerminalKeyboard::Poll() {
    platform::host::StopSignals::EndRunIfPending();
    screen_.Present();
    if (keys_.empty()) ReadKeys(decoder_.HoldsPartialKey() ? decoder_.WaitMs() : kPollWaitMs);
    if (keys_.empty()) return {};
    ByteString key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void TerminalKeyboard::DiscardTypedAhead() {
    device_.DiscardTypedAhead();
    decoder_.DiscardTypedAhead();
    keys_.clear();
}

}  // namespace noctivor::backends::terminal
