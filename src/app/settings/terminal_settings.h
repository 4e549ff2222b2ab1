// What the terminal backend is told of its surroundings, read once from the
// environment with everything else: the backend reads no variable itself.
#pragma once

#include <optional>
#include <string>

#include "app/settings/environment.h"

namespace noctivor::app::settings {

// NOCTIVOR_TERMINAL_COLOURS.
enum class TerminalColours { kAuto, kTrueColour, kPalette256 };
// NOCTIVOR_TERMINAL_GRAPHICS.
enum class TerminalGraphics { kAuto, kCells, kSixel, kKitty };
// The multiplexer whose pane the run is in, if any.
enum class Multiplexer { kNone, kTmux, kScreen };

struct TerminalSettings {
    std::string term;  // TERM, "" when unset
    TerminalColours colours = TerminalColours::kAuto;
    bool colourTermSaysTrueColour = false;  // COLORTERM is truecolor or 24bit
    TerminalGraphics graphics = TerminalGraphics::kAuto;
    Multiplexer multiplexer = Multiplexer::kNone;
    bool standardStreamsAreTerminal = false;  // standard input and output both
    bool named = false;                       // asked for by name: the controlling terminal may stand in
    std::string title;                        // printable already
};

// The value of NOCTIVOR_TERMINAL_COLOURS (truecolor, truecolour, 24bit, 256;
// unset or "auto" for the terminal's own word); nothing, with why, for any other.
std::optional<TerminalColours> ReadTerminalColours(const std::optional<std::string>& value, std::string& refusal);

// The value of NOCTIVOR_TERMINAL_GRAPHICS (kitty, sixel, cells; unset or
// "auto" for the terminal's answers); nothing, with why, for any other.
std::optional<TerminalGraphics> ReadTerminalGraphics(const std::optional<std::string>& value, std::string& refusal);

// tmux when TMUX is set or TERM begins with tmux, screen when STY is set or
// TERM begins with screen (tmux's panes may say screen too, and then TMUX
// tells them apart).
Multiplexer MultiplexerOf(const Environment& environment);

// Everything but the colours and graphics, which are read with their refusals.
TerminalSettings TerminalSettingsFrom(const Environment& environment);

}  // namespace noctivor::app::settings
