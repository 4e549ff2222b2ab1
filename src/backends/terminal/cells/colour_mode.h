// How many colours the terminal shows, decided from the run's settings and
// the terminfo entry.
#pragma once

#include "app/settings/terminal_settings.h"

namespace noctivor::backends::terminal::cells {

enum class ColourMode { kTrueColour, kPalette256 };

// A mode forced by NOCTIVOR_TERMINAL_COLOURS; else true colour when COLORTERM
// says truecolor or 24bit, when the terminfo entry has the RGB flag, inside
// tmux (which converts for an outer terminal that lacks it) or for a TERM
// ending in "-direct"; else the 256 colours.
ColourMode ChooseColourMode(const app::settings::TerminalSettings& settings, bool terminfoHasRgb);

}  // namespace noctivor::backends::terminal::cells
