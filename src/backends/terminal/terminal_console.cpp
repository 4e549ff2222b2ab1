#include "backends/terminal/terminal_console.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "platform/host/process/stop_signals.h"

namespace noctivor::backends::terminal {
namespace {

// A moment to read the report before a key pressed in a hurry ends it.
constexpr int kReadingPauseMs = 300;

void PrintOnStandardOutput(const ByteString& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void TerminalConsole::ShowReport(const ByteString& text) {
    if (!screen_.terminalTaken() || !screen_.inGraphicsMode()) {
        PrintOnStandardOutput(text);
        return;
    }
    screen_.WriteConsoleText(text);
    // Before it is sent: a screen that cannot be drawn (no memory for it)
    // still has the report follow on the normal screen.
    shownOverScreen_ = true;
    screen_.Present();
}

void TerminalConsole::AwaitAnyKey() {
    screen_.Present();
    pollfd wake{platform::host::process::StopSignals::WakeDescriptor(), POLLIN, 0};
    poll(&wake, wake.fd >= 0 ? 1 : 0, kReadingPauseMs);
    platform::host::process::StopSignals::EndRunIfPending();
    keyboard_.DiscardTypedAhead();
    while (keyboard_.Poll().empty()) {
    }
}

void TerminalConsole::AfterRestore(const ByteString& text) {
    // A report that went straight to standard output is not printed twice.
    if (shownOverScreen_) PrintOnStandardOutput(text);
}

}  // namespace noctivor::backends::terminal
