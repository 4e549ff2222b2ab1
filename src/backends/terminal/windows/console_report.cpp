#include "backends/terminal/windows/console_report.h"

#include <windows.h>

#include <cstdio>

#include "platform/host/process/stop_signals.h"
#include "platform/host/windows/stop_event.h"

namespace noctivor::backends::terminal::windows {
namespace {

// A moment to read the report before a key pressed in a hurry ends it.
constexpr DWORD kReadingPauseMs = 300;

void PrintOnStandardOutput(const ByteString& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void ConsoleReport::ShowReport(const ByteString& text) {
    if (!screen_.consoleTaken() || !screen_.inGraphicsMode()) {
        PrintOnStandardOutput(text);
        return;
    }
    screen_.WriteConsoleText(text);
    shownOverScreen_ = true;
    screen_.Present();
}

void ConsoleReport::AwaitAnyKey() {
    screen_.Present();
    if (const HANDLE stop = static_cast<HANDLE>(platform::host::StopEvent())) {
        WaitForSingleObject(stop, kReadingPauseMs);
    } else {
        Sleep(kReadingPauseMs);
    }
    platform::host::process::StopSignals::EndRunIfPending();
    keyboard_.DiscardTypedAhead();
    while (keyboard_.Poll().empty()) {
    }
}

void ConsoleReport::AfterRestore(const ByteString& text) {
    if (shownOverScreen_) PrintOnStandardOutput(text);
}

}  // namespace noctivor::backends::terminal::windows
