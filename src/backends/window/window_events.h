// The window's event queue, read for keys: closing the window ends the run,
// resizing and uncovering it ask for the picture again, Alt+Enter switches
// full screen, and keyboard events become PC key strings.
#pragma once

#include <deque>

#include "backends/window/sdl_key_translator.h"
#include "backends/window/window_presenter.h"
#include "shared/byte_string.h"

namespace noctivor::backends::window {

class WindowEvents {
public:
    explicit WindowEvents(WindowPresenter& presenter) : presenter_(presenter) {}

    // The next key, waiting up to `waitMs` in SDL when none is queued (a
    // negative `waitMs`: until an event comes) unless a wake-up event
    // (StopSignalRelay::EventType) is queued; the empty string when none came.
    // Ends the run (kInterrupted) when the window is closed, the host key is
    // pressed or a stop signal has arrived.
    ByteString NextKey(int waitMs);

    // Drops every key typed so far, queued in SDL or here.
    void DiscardTypedAhead();

private:
    void Handle(const SDL_Event& event);
    void Take(SdlKeyTranslator::Meaning meaning);
    void HandleUntilKey();

    WindowPresenter& presenter_;
#ifdef _WIN32
    SdlKeyTranslator translator_{true};  // Windows presses the left Ctrl with AltGr
#else
    SdlKeyTranslator translator_;
#endif
    std::deque<ByteString> keys_;
    bool woken_ = false;  // a wake-up event came since the wait began
};

}  // namespace noctivor::backends::window
