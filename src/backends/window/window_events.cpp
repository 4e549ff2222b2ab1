#include "backends/window/window_events.h"

#include <SDL.h>

#include "platform/host/stop_signals.h"
#include "platform/services/run_end.h"

namespace noctivor::backends::window {

void WindowEvents::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            platform::services::EndRun(platform::services::ExitStatus::kInterrupted);
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) platform::services::EndRun(platform::services::ExitStatus::kInterrupted);
            presenter_.Invalidate();  // shown, exposed, resized, restored: draw again
            return;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            presenter_.Invalidate();
            return;
        default:
            break;
    }
    SdlKeyTranslator::Meaning meaning = translator_.Translate(event);
    if (meaning.toggleFullscreen) presenter_.ToggleFullscreen();
    for (ByteString& key : meaning.keys) keys_.push_back(std::move(key));
}

void WindowEvents::HandleUntilKey() {
    // Events stay queued behind the first key, so keys typed before the window
    // was closed are still read, in order, before the close ends the run.
    SDL_Event event;
    while (keys_.empty() && SDL_PollEvent(&event) == 1) Handle(event);
}

ByteString WindowEvents::NextKey(int waitMs) {
    platform::host::StopSignals::EndRunIfPending();
    if (keys_.empty()) {
        HandleUntilKey();
        SDL_Event event;
        // Blocks in the display connection, so an idle run costs no CPU; a stop
        // signal interrupts the wait.
        if (keys_.empty() && waitMs > 0 && SDL_WaitEventTimeout(&event, waitMs) == 1) {
            Handle(event);
            HandleUntilKey();
        }
        platform::host::StopSignals::EndRunIfPending();
    }
    if (keys_.empty()) return {};
    ByteString key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void WindowEvents::DiscardTypedAhead() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    keys_.clear();
}

}  // namespace noctivor::backends::window
