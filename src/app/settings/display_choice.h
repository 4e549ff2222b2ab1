// Which backend shows the run, decided once, from the command line and the
// environment's text alone, and handed to the backends as data.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/settings/environment.h"

namespace noctivor::app::settings {

enum class DisplayKind { kHeadless, kWindow, kTerminal };

// The names --display and NOCTIVOR_DISPLAY take ("auto", then the kinds), in
// the order every message lists them: "auto, window, terminal or headless".
const std::vector<std::string>& DisplayNames();
std::string DisplayNamesInWords();
bool IsDisplayName(const std::string& name);

struct DisplayChoice {
    // Backends to try in order; the first that starts is used. Empty when the
    // setting names no known display (see `problem`).
    std::vector<DisplayKind> candidates;
    // One kind was asked for by name: it is the only candidate, and when it
    // cannot start the run has no display rather than another one.
    bool named = false;
    std::string problem;
    // What the surroundings lack for each kind, in words for a person, found
    // with the choice so that the backends need not look again.
    std::string whyNoWindow;
    std::string whyNoTerminal;

    bool Names(DisplayKind kind) const { return named && candidates.size() == 1 && candidates.front() == kind; }
};

// `option` (--display, already checked) wins over NOCTIVOR_DISPLAY.
// headless|window|terminal names one; unset or "auto" tries the window where
// a display server is named or on a Windows desktop, then the terminal where
// standard input and output are a terminal.
DisplayChoice ChooseDisplay(const std::optional<std::string>& option, const Environment& environment);

// The SDL video drivers worth trying for the window, "" for none: only those
// whose display server is named, so that no other prints its own complaints
// ("XDG_RUNTIME_DIR is invalid ..."); on a Windows desktop, SDL's windows
// driver alone. NOCTIVOR_SDL_VIDEODRIVER replaces them.
std::string WindowVideoDrivers(const Environment& environment);

// The window's drivers include a display server's (x11, wayland, windows), so that a
// message box or a file chooser has a desktop to open on; SDL's dummy and
// offscreen drivers (the tests') have none.
bool WindowIsOnADesktop(const Environment& environment);
// Whether a comma-separated list of SDL video drivers names x11, wayland or windows.
bool DriversReachADesktop(const std::string& drivers);

// Why no display of the choice could be had, in words for a person: what
// each candidate lacked (no display server named, no terminal, TERM unset ...).
// `windowReason`, when the window was tried and its own part failed (its
// module refused), stands in for what the surroundings would say of it.
std::string WhyNoDisplay(const DisplayChoice& choice, const std::string& windowReason = {});

}  // namespace noctivor::app::settings
