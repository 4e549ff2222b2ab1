#include "backends/window/window_events.h"

#include <SDL.h>

#include "platform/host/process/host_key.h"
#include "platform/host/process/stop_signals.h"
#include "platform/services/run_end.h"

namespace noctivor::backends::window {

void WindowEvents::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            platform::services::EndRun(platform::services::ExitStatus::kInterrupted);
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                platform::services::EndRun(platform::services::ExitStatus::kInterrupted);
            presenter_.Invalidate();  // shown, exposed, resized, restored: draw again
            return;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            presenter_.Invalidate();
            return;
        case SDL_USEREVENT:  // the stop signal relay's wake-up: the caller asks why
            woken_ = true;
            return;
        default:
            break;
    }
    Take(translator_.Translate(event));
}

void WindowEvents::Take(SdlKeyTranslator::Meaning meaning) {
    if (meaning.hostKey) platform::host::process::EndRunByHostKey();
    if (meaning.toggleFullscreen) presenter_.ToggleFullscreen();
    for (ByteString& key : meaning.keys) keys_.push_back(std::move(key));
}

void WindowEvents::HandleUntilKey() {
    // Events stay queued behind the first key, so keys typed before the window
    // was closed are still read, in order, before the close ends the run.
    SDL_Event event;
    while (keys_.empty()) {
        if (SDL_PollEvent(&event) != 1) {
            // A press and the text it types are queued together: with the
            // queue empty, a press held back for its text had none.
            Take(translator_.Flush());
            return;
        }
        Handle(event);
    }
}

ByteString WindowEvents::NextKey(int waitMs) {
    platform::host::process::StopSignals::EndRunIfPending();
    if (keys_.empty()) {
        woken_ = false;
        HandleUntilKey();
        // A wake-up taken from the queue above must not be waited for again.
        platform::host::process::StopSignals::EndRunIfPending();
        SDL_Event event;
        // Blocks in the display connection, so an idle run neither costs CPU
        // nor wakes; the stop signal relay's event ends the wait for a signal.
        if (keys_.empty() && !woken_ && waitMs != 0 && SDL_WaitEventTimeout(&event, waitMs) == 1) {
            Handle(event);
            HandleUntilKey();
        }
        platform::host::process::StopSignals::EndRunIfPending();
    }
    if (keys_.empty()) return {};
    ByteString key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void WindowEvents::DiscardTypedAhead() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    translator_.Discard();
    keys_.clear();
}

}  // namespace noctivor::backends::window
