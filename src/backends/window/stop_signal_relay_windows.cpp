// The stop signal relay on Windows: the console's control events set the
// stop signals' event, which a thread of its own waits on beside its quit
// event.
#include <SDL.h>
#include <windows.h>

#include <system_error>

#include "backends/window/stop_signal_relay.h"
#include "platform/host/process/stop_signals.h"

namespace noctivor::backends::window {
namespace {

void PostWakeUp() {
    SDL_Event event{};
    event.type = StopSignalRelay::EventType();
    SDL_PushEvent(&event);
}

}  // namespace

unsigned StopSignalRelay::EventType() { return SDL_USEREVENT; }

StopSignalRelay::StopSignalRelay() {
    if (platform::host::process::StopSignals::WakeEvent() == nullptr) return;
    quit_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (quit_ == nullptr) return;
    try {
        thread_ = std::thread(&StopSignalRelay::Watch, this);
    } catch (const std::system_error&) {
        // No thread: the window still works, only a stop waits for the next event.
    }
}

StopSignalRelay::~StopSignalRelay() {
    if (thread_.joinable()) {
        SetEvent(static_cast<HANDLE>(quit_));
        thread_.join();
    }
    if (quit_ != nullptr) CloseHandle(static_cast<HANDLE>(quit_));
}

void StopSignalRelay::Watch() {
    using platform::host::process::StopSignals;
    const HANDLE waits[2] = {static_cast<HANDLE>(StopSignals::WakeEvent()), static_cast<HANDLE>(quit_)};
    for (;;) {
        const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (woken != WAIT_OBJECT_0) return;  // the quit event, or a wait that failed
        PostWakeUp();
        if (StopSignals::Pending()) {
            // The event stays signalled until the run has ended.
            WaitForSingleObject(waits[1], INFINITE);
            return;
        }
        StopSignals::DrainWake();  // a wake-up for nothing that ends the run
    }
}

}  // namespace noctivor::backends::window
