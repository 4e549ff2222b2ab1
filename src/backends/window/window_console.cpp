#include "backends/window/window_console.h"

#include <SDL.h>

#include <cstdio>

namespace noctivor::backends::window {
namespace {

// A moment to read the report before a key pressed in a hurry closes it.
constexpr Uint32 kReadingPauseMs = 300;
constexpr int kWaitForever = -1;

}  // namespace

void WindowConsole::ShowReport(const ByteString& text) {
    if (!screen_.isWindowOpen() || !screen_.inGraphicsMode()) return;
    screen_.WriteConsoleText(text);
    screen_.ShowChanges();
}

void WindowConsole::AwaitAnyKey() {
    screen_.ShowChanges();
    SDL_Delay(kReadingPauseMs);
    events_.DiscardTypedAhead();
    while (events_.NextKey(kWaitForever).empty()) screen_.ShowChanges();
}

void WindowConsole::AfterRestore(const ByteString& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace noctivor::backends::window
