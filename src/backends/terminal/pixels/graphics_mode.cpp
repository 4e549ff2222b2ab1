#include "backends/terminal/pixels/graphics_mode.h"

namespace noctivor::backends::terminal::pixels {
namespace {

// The picture uses every attribute of the palette.
constexpr int kRegistersNeeded = 256;

}  // namespace

GraphicsSetting ParseGraphicsSetting(const std::optional<std::string>& value) {
    const std::string text = value.value_or("");
    if (text.empty() || text == "auto") return {};
    if (text == "kitty") return {GraphicsMode::kKitty, {}};
    if (text == "sixel") return {GraphicsMode::kSixel, {}};
    if (text == "cells") return {GraphicsMode::kCells, {}};
    return {std::nullopt, "NOCTIVOR_TERMINAL_GRAPHICS must be auto, kitty, sixel or cells, not \"" + text + "\""};
}

bool InsideMultiplexer(const app::Environment& environment) {
    const std::string term = environment.Get("TERM").value_or("");
    return !environment.Get("TMUX").value_or("").empty() || !environment.Get("STY").value_or("").empty() ||
           term.rfind("tmux", 0) == 0 || term.rfind("screen", 0) == 0;
}

bool ShouldAskTerminal(const GraphicsSetting& setting, bool insideMultiplexer, bool pixelSizeKnown) {
    if (insideMultiplexer || setting.forced == GraphicsMode::kCells) return false;
    return !setting.forced || !pixelSizeKnown;
}

GraphicsMode ChooseGraphicsMode(const GraphicsSetting& setting, bool insideMultiplexer,
                                const device::TerminalAbilities& abilities) {
    if (setting.forced) return *setting.forced;
    if (insideMultiplexer) return GraphicsMode::kCells;
    if (abilities.kittyGraphics) return GraphicsMode::kKitty;
    if (abilities.sixel && (abilities.colourRegisters < 0 || abilities.colourRegisters >= kRegistersNeeded)) {
        return GraphicsMode::kSixel;
    }
    return GraphicsMode::kCells;
}

}  // namespace noctivor::backends::terminal::pixels
