#include "backends/terminal/terminal_keyboard.h"

#include <poll.h>

#include "platform/host/process/stop_signals.h"
#include "platform/services/run_end.h"

namespace noctivor::backends::terminal {
namespace {

// A poll waits as long as it takes: a key, a stop signal, SIGTSTP or SIGCONT
// and a change of size each end the wait at once, so an idle prompt never
// wakes. Only an Escape or an answer still in pieces puts a limit on it.
constexpr int kWaitForever = -1;
// An answer that comes after the wait for it, cut in two by a slow link
// (ESC [ ? 6, a pause, 2;4;22c): its beginning is kept this long, far past an
// Escape's wait, so that its pieces are never taken for keys.
constexpr int kLateAnswerPieceMs = 1000;

}  // namespace

void TerminalKeyboard::ReadKeys(int timeoutMs) {
    pollfd waits[2] = {{device_.inFd(), POLLIN, 0},
                       {platform::host::process::StopSignals::WakeDescriptor(), POLLIN, 0}};
    const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
    const int ready = poll(waits, count, timeoutMs);
    platform::host::process::StopSignals::EndRunIfPending();
    device::AnswerReader& answers = screen_.answers();
    if (ready > 0 && waits[0].revents != 0) {
        char buffer[256];
        const int n = device_.Read(buffer, sizeof buffer);
        if (n < 0) platform::services::EndRun(platform::services::ExitStatus::kInterrupted);  // the terminal hung up
        std::string bytes;
        answers.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), bytes);
        Decode(bytes);
    } else if (ready == 0 && answers.HoldsPartial()) {
        // Nothing completed the answer in time: the bytes were keys, and the
        // Escape among them has waited long enough.
        std::string bytes;
        answers.Release(bytes);
        Decode(bytes);
        for (ByteString& key : decoder_.TakeHeldKeys()) keys_.push_back(std::move(key));
    } else if (ready == 0 && decoder_.HoldsPartialKey()) {
        // Nothing followed the Escape in time: it was a key of its own.
        for (ByteString& key : decoder_.TakeHeldKeys()) keys_.push_back(std::move(key));
    }
}

void TerminalKeyboard::Decode(std::string_view bytes) {
    if (bytes.empty()) return;
    decoder_.Push(bytes);
    for (ByteString& key : decoder_.TakeKeys()) keys_.push_back(std::move(key));
}

ByteString TerminalKeyboard::Poll() {
    platform::host::process::StopSignals::EndRunIfPending();
    screen_.Present();
    // After the first frame is out: keys can wait for it, the picture should not.
    decoder_.Start();
    Decode(screen_.TakeEarlyKeys());
    const device::AnswerReader& answers = screen_.answers();
    const bool partial = decoder_.HoldsPartialKey() || answers.HoldsPartial();
    const bool answerComing = answers.AwaitsAnswers() && answers.HoldsAnswerBeginning();
    if (keys_.empty()) ReadKeys(answerComing ? kLateAnswerPieceMs : partial ? decoder_.WaitMs() : kWaitForever);
    if (keys_.empty()) return {};
    ByteString key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void TerminalKeyboard::DiscardTypedAhead() {
    device_.DiscardTypedAhead();
    screen_.TakeEarlyKeys();
    decoder_.DiscardTypedAhead();
    keys_.clear();
}

}  // namespace noctivor::backends::terminal
