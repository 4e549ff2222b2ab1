// How many colours the terminal shows, decided from the environment's text.
#pragma once

#include <string>

#include "app/environment.h"

namespace noctivor::backends::terminal::cells {

enum class ColourMode { kTrueColour, kPalette256 };

struct ColourChoice {
    ColourMode mode = ColourMode::kPalette256;
    std::string problem;  // a refused NOCTIVOR_TERMINAL_COLOURS value; empty when none
};

// NOCTIVOR_TERMINAL_COLOURS=truecolor (truecolour, 24bit) or 256 forces a mode; unset or
// "auto": true colour when COLORTERM says truecolor or 24bit, when the terminfo
// entry has the RGB flag, inside tmux (which converts for an outer terminal
// that lacks it) or for a TERM ending in "-direct"; else the 256 colours.
ColourChoice ChooseColourMode(const app::Environment& environment, bool terminfoHasRgb);

}  // namespace noctivor::backends::terminal::cells
