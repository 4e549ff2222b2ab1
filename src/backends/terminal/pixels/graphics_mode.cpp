#include "backends/terminal/pixels/graphics_mode.h"

namespace noctivor::backends::terminal::pixels {
namespace {

// The picture uses every attribute of the palette.
constexpr int kRegistersNeeded = 256;

}  // namespace

GraphicsSetting GraphicsSettingFor(app::settings::TerminalGraphics graphics) {
    switch (graphics) {
        case app::settings::TerminalGraphics::kKitty:
            return {GraphicsMode::kKitty};
        case app::settings::TerminalGraphics::kSixel:
            return {GraphicsMode::kSixel};
        case app::settings::TerminalGraphics::kCells:
            return {GraphicsMode::kCells};
        case app::settings::TerminalGraphics::kAuto:
            break;
    }
    return {};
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
