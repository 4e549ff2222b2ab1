// How the terminal shows the picture: as half-block cells, or in real pixels
// through sixel or the kitty graphics protocol.
#pragma once

#include <optional>

#include "app/settings/terminal_settings.h"
#include "backends/terminal/device/terminal_queries.h"

namespace noctivor::backends::terminal::pixels {

enum class GraphicsMode { kCells, kSixel, kKitty };

struct GraphicsSetting {
    std::optional<GraphicsMode> forced;  // nothing: chosen from what the terminal says
};

// NOCTIVOR_TERMINAL_GRAPHICS as read with the run's settings: kitty, sixel or
// cells force a mode; auto leaves the choice to the terminal's answers.
GraphicsSetting GraphicsSettingFor(app::settings::TerminalGraphics graphics);

// Whether the terminal is worth asking at all: not when the mode is forced to
// cells or the terminal is a multiplexer's pane (tmux and screen pass no
// graphics through), nor when a pixel mode is
// forced and the terminal driver already gives the window's size in pixels,
// the one thing a forced mode still needs to know.
bool ShouldAskTerminal(const GraphicsSetting& setting, bool insideMultiplexer, bool pixelSizeKnown);

// The forced mode; else kitty, else sixel with 256 colour registers (or a
// number not said), else cells. Inside a multiplexer, cells unless forced.
GraphicsMode ChooseGraphicsMode(const GraphicsSetting& setting, bool insideMultiplexer,
                                const device::TerminalAbilities& abilities);

}  // namespace noctivor::backends::terminal::pixels
