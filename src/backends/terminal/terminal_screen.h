// The in-memory VGA shown in a terminal, as half-block cells or in pixels
// (sixel, the kitty graphics protocol), as the terminal can draw. Drawing only
// changes memory; Present sends what changed since the last time, so a whole
// painting with its palette loads costs one update, and a star costs one cell
// or the pixel rows it covers.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/terminal/cells/cell_layout.h"
#include "backends/terminal/cells/cell_writer.h"
#include "backends/terminal/cells/colour_mode.h"
#include "backends/terminal/cells/terminal_cell.h"
#include "backends/terminal/device/terminal_device.h"
#include "backends/terminal/device/terminal_queries.h"
#include "backends/terminal/pixels/graphics_mode.h"
#include "backends/terminal/pixels/pixel_layout.h"
#include "backends/terminal/pixels/pixel_writer.h"
#include "platform/pc/vga_screen.h"

namespace noctivor::backends::terminal {

class TerminalScreen : public platform::pc::VgaScreen {
public:
    // `graphics` and `insideMultiplexer` decide, with the terminal's
    // answers, whether the picture is drawn in pixels.
    TerminalScreen(device::TerminalDevice& device, cells::ColourMode mode, pixels::GraphicsSetting graphics,
                   bool insideMultiplexer)
        : device_(device), writer_(mode), mode_(mode), graphics_(graphics), insideMultiplexer_(insideMultiplexer) {}
    ~TerminalScreen() override;

    // Takes the terminal (the first time) and asks it what it can draw, then
    // enters the mode as every VGA does. The answers are read, and the way of
    // drawing chosen, at the first Present.
    void EnterGraphicsMode() override;
    void RestoreMode() override;

    // Shows what changed; after a change of the terminal's size, or once back
    // from being stopped (SIGTSTP, then SIGCONT), everything.
    void Present();
    bool terminalTaken() const { return device_.taken(); }
    // Once the first Present has chosen it.
    pixels::GraphicsMode graphicsMode() const { return graphicsMode_; }

    // The terminal's answers, taken out of the input for the whole run.
    device::AnswerReader& answers() { return answers_; }
    // Keys typed while the terminal was asked what it can draw; given once.
    std::string TakeEarlyKeys() { return std::exchange(earlyKeys_, {}); }

private:
    void AskTerminal();
    void ChooseGraphics();
    void GiveBack();
    void LayOut();
    void LayOutPicture(int columns, int rows);

    device::TerminalDevice& device_;
    cells::CellWriter writer_;
    cells::ColourMode mode_;
    pixels::GraphicsSetting graphics_;
    bool insideMultiplexer_;
    pixels::GraphicsMode graphicsMode_ = pixels::GraphicsMode::kCells;
    device::AnswerReader answers_;
    std::optional<std::chrono::steady_clock::time_point> answersDue_;  // asked, and not read yet
    std::string earlyKeys_;
    std::optional<pixels::PixelWriter> pixels_;  // in a pixel mode
    pixels::PixelLayout pixelLayout_;
    int cellWidth_ = 0, cellHeight_ = 0;  // pixels of a cell, when the driver does not say
    cells::CellLayout layout_;
    std::vector<cells::TerminalCell> shown_;
    std::uint64_t shownPixels_ = 0, shownPalette_ = 0;
    bool stale_ = true;     // nothing shown yet for the current layout
    bool laidOut_ = false;  // the way of drawing chosen since the terminal was taken
};

}  // namespace noctivor::backends::terminal
