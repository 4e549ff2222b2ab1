#include "backends/terminal/windows/console_screen.h"

#include <string>

#include "backends/terminal/cells/cell_picture.h"
#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"

namespace noctivor::backends::terminal::windows {

ConsoleScreen::~ConsoleScreen() { device_.GiveBack(); }

void ConsoleScreen::EnterGraphicsMode() {
    if (!device_.taken()) {
        if (!device_.Take()) platform::services::Fail("Illegal function call", platform::services::kPlaceScreen);
        int columns, rows;
        device_.Size(columns, rows);
        LayOut(columns, rows);
    }
    platform::pc::VgaScreen::EnterGraphicsMode();
}

void ConsoleScreen::RestoreMode() {
    platform::pc::VgaScreen::RestoreMode();
    device_.GiveBack();
}

void ConsoleScreen::LayOut(int columns, int rows) {
    layout_ = cells::LayOutCells(columns, rows);
    shown_.assign(static_cast<std::size_t>(layout_.width * layout_.height), cells::TerminalCell{});
    std::string out = "\x1b[0m\x1b[2J";
    if (!layout_.note.empty()) out += "\x1b[" + std::to_string(layout_.noteRow + 1) + ";1H" + layout_.note;
    device_.Write(out);
    writer_.Forget();
    stale_ = true;
}

void ConsoleScreen::Present() {
    if (!device_.taken()) return;
    int columns, rows;
    device_.Size(columns, rows);
    if (columns != layout_.columns || rows != layout_.rows) LayOut(columns, rows);
    if (!stale_ && shownPixels_ == pixelVersion() && shownPalette_ == paletteVersion()) return;
    const std::vector<cells::TerminalCell> wanted = cells::PaintCells(*this, layout_, mode_);
    std::string out;
    writer_.Update(layout_, shown_, wanted, out);
    device_.Write(out);
    shownPixels_ = pixelVersion();
    shownPalette_ = paletteVersion();
    stale_ = false;
}

}  // namespace noctivor::backends::terminal::windows
