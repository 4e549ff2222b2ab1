// Which backend shows the run, decided from the environment's text alone.
#pragma once

#include <string>
#include <vector>

#include "platform/environment.h"

namespace noctivor::platform {

enum class DisplayKind { kHeadless, kWindow, kTerminal };

struct DisplayChoice {
    // Backends to try in order; the first that starts is used. Empty when the
    // setting names no known display (see `problem`).
    std::vector<DisplayKind> candidates;
    std::string problem;
};

// NOCTIVOR_DISPLAY=headless|window|terminal forces one; unset or "auto" tries
// the window where a display server is named, then the terminal where standard
// input and output are a terminal.
DisplayChoice ChooseDisplay(const Environment& environment);

}  // namespace noctivor::platform
