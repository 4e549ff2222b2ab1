#include "backends/terminal/terminal_screen.h"

#include "backends/terminal/cells/cell_picture.h"
#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"

namespace noctivor::backends::terminal {
namespace {

// A cell's pixels assumed for a forced pixel mode when the terminal does not say.
constexpr int kAssumedCellWidth = 8, kAssumedCellHeight = 16;

// A size in pixels is of use when it gives every cell a pixel at least.
bool UsablePixelSize(int columns, int rows, int width, int height) { return width >= columns && height >= rows; }

}  // namespace

TerminalScreen::~TerminalScreen() { GiveBack(); }

void TerminalScreen::EnterGraphicsMode() {
    if (!device_.taken()) {
        if (!device_.Take()) platform::services::Fail("Illegal function call", platform::services::kPlaceScreen);
        // Asked now, answered by the first Present: the dialogue's set-up
        // goes on while the answers travel.
        AskTerminal();
        laidOut_ = false;
    }
    platform::pc::VgaScreen::EnterGraphicsMode();
}

void TerminalScreen::RestoreMode() {
    platform::pc::VgaScreen::RestoreMode();
    GiveBack();
}

void TerminalScreen::GiveBack() {
    // Answers still on their way would reach the shell as typed text.
    if (device_.taken() && answersDue_) device::AwaitAnswers(device_, answers_, earlyKeys_, *answersDue_);
    answersDue_.reset();
    device_.GiveBack();
}

void TerminalScreen::AskTerminal() {
    int columns, rows, width, height;
    device_.Size(columns, rows);
    device_.PixelSize(width, height);
    answersDue_.reset();
    if (pixels::ShouldAskTerminal(graphics_, insideMultiplexer_, UsablePixelSize(columns, rows, width, height)))
        answersDue_ = device::SendQueries(device_, answers_);
}

void TerminalScreen::ChooseGraphics() {
    if (answersDue_) {
        device::AwaitAnswers(device_, answers_, earlyKeys_, *answersDue_);
        answersDue_.reset();
    }
    int columns, rows, width, height;
    device_.Size(columns, rows);
    device_.PixelSize(width, height);
    const auto usable = [&] { return UsablePixelSize(columns, rows, width, height); };
    graphicsMode_ = pixels::ChooseGraphicsMode(graphics_, insideMultiplexer_, answers_.abilities());
    if (graphicsMode_ == pixels::GraphicsMode::kCells) return;
    if (width == 0 || height == 0) {
        width = answers_.abilities().pixelWidth;
        height = answers_.abilities().pixelHeight;
    }
    if (usable()) {
        cellWidth_ = width / columns;
        cellHeight_ = height / rows;
    } else if (graphics_.forced) {
        cellWidth_ = kAssumedCellWidth;
        cellHeight_ = kAssumedCellHeight;
    } else {
        graphicsMode_ = pixels::GraphicsMode::kCells;  // no size to draw pixels at
        return;
    }
    pixels_.emplace(graphicsMode_);
    device_.SetPictureModes(pixels_->EnterBytes(), pixels_->LeaveBytes());
}

void TerminalScreen::LayOutPicture(int columns, int rows) {
    int width, height;
    device_.PixelSize(width, height);
    // Without the driver's word, the cells keep the size they had.
    if (width < columns || height < rows) {
        width = columns * cellWidth_;
        height = rows * cellHeight_;
    }
    pixelLayout_ = pixels::LayOutPixels(columns, rows, width, height, graphicsMode_ == pixels::GraphicsMode::kKitty);
    device_.Write(pixels_->ClearBytes());
    pixels_->Forget();
    stale_ = true;
}

void TerminalScreen::LayOut() {
    int columns, rows;
    device_.Size(columns, rows);
    if (pixels_) {
        LayOutPicture(columns, rows);
        return;
    }
    layout_ = cells::LayOutCells(columns, rows);
    shown_.assign(static_cast<std::size_t>(layout_.width * layout_.height), cells::TerminalCell{});
    // A screen cleared a moment ago in taking the terminal is not cleared twice.
    std::string out = device_.TakeFreshlyCleared() ? "" : "\x1b[0m\x1b[2J";
    if (!layout_.note.empty()) out += "\x1b[" + std::to_string(layout_.noteRow + 1) + ";1H" + layout_.note;
    device_.Write(out);
    writer_.Forget();
    stale_ = true;
}

void TerminalScreen::Present() {
    if (!device_.taken()) return;
    if (!laidOut_) {
        ChooseGraphics();
        // Laid out at the size it has now: a change before counts as made.
        device::TerminalDevice::TakeResized();
        LayOut();
        laidOut_ = true;
    }
    // Back from being stopped, or output cut short: the terminal shows
    // something else now, so everything is painted afresh.
    const bool afresh = device_.ServeJobControl();
    if (device::TerminalDevice::TakeResized() || afresh) LayOut();
    if (!stale_ && shownPixels_ == pixelVersion() && shownPalette_ == paletteVersion()) return;
    std::string out;
    if (pixels_) {
        pixels_->Update(*this, pixelLayout_, out);
    } else {
        const std::vector<cells::TerminalCell> wanted = cells::PaintCells(*this, layout_, mode_);
        writer_.Update(layout_, shown_, wanted, out);
    }
    device_.Write(out);
    shownPixels_ = pixelVersion();
    shownPalette_ = paletteVersion();
    stale_ = false;
}

}  // namespace noctivor::backends::terminal
