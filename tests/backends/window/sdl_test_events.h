// SDL events as a keyboard or the window manager would send them, for tests
// that drive the window backend without a display server.
#pragma once

#include <SDL2/SDL.h>

#include <cstring>
#include <string>

#include "backends/window/stop_signal_relay.h"

namespace noctivor::testing {

inline SDL_Event KeyDownEvent(SDL_Keycode sym, Uint16 mod = KMOD_NONE, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    event.key.keysym.scancode = scancode != SDL_SCANCODE_UNKNOWN ? scancode : SDL_GetScancodeFromKey(sym);
    return event;
}

inline SDL_Event TextEvent(const std::string& utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8.c_str(), sizeof event.text.text - 1);
    return event;
}

inline SDL_Event WindowCloseEvent() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = 1;
    return event;
}

// Pushes events into SDL's queue, as the display server's connection would.
inline void Push(SDL_Event event) { SDL_PushEvent(&event); }

// The event that ends a wait for a key without bringing one, as the stop
// signal relay sends it: a poll handles what is queued before it, then returns.
inline void PushWakeUp() {
    SDL_Event event{};
    event.type = backends::window::StopSignalRelay::EventType();
    SDL_PushEvent(&event);
}

// A printable key as a keyboard types it: the press, then its text.
inline void PushTyped(const std::string& text) {
    for (char c : text) {
        const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        Push(KeyDownEvent(static_cast<SDL_Keycode>(lower), c >= 'A' && c <= 'Z' ? KMOD_LSHIFT : KMOD_NONE));
        Push(TextEvent(std::string(1, c)));
    }
}

// True while a key press or typed text waits in SDL's queue, not yet taken
// by the run. Safe from another thread than the run's.
inline bool KeyEventsQueued() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT) > 0; }

}  // namespace noctivor::testing
