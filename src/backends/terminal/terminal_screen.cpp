#include "backends/terminal/terminal_screen.h"

#include <cstdio>

#include "backends/terminal/cell_picture.h"
#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"

namespace noctivor::backends::terminal {

TerminalScreen::~TerminalScreen() { device_.GiveBack(); }

void TerminalScreen::EnterGraphicsMode() {
    if (!settingProblem_.empty()) {
        std::fprintf(stderr, "noctivor: %s\n", settingProblem_.c_str());
        platform::services::EndRun(platform::services::ExitStatus::kBadSetting);
    }
    if (!device_.taken()) {
        if (!device_.Take()) platform::services::Fail("Illegal function call", platform::services::kPlaceScreen);
        LayOut();
    }
    platform::pc::VgaScreen::EnterGraphicsMode();
}

void TerminalScreen::RestoreMode() {
    platform::pc::VgaScreen::RestoreMode();
    device_.GiveBack();
}

void TerminalScreen::LayOut() {
    int columns, rows;
    device_.Size(columns, rows);
    layout_ = LayOutCells(columns, rows);
    shown_.assign(static_cast<std::size_t>(layout_.width * layout_.height), TerminalCell{});
    std::string out = "\x1b[0m\x1b[2J";
    if (!layout_.note.empty()) out += "\x1b[" + std::to_string(layout_.noteRow + 1) + ";1H" + layout_.note;
    device_.Write(out);
    writer_.Forget();
    stale_ = true;
}

void TerminalScreen::Present() {
    if (!device_.taken()) return;
    // Back from being stopped, or output cut short: the terminal shows
    // something else now, so everything is painted afresh.
    const bool afresh = device_.ServeJobControl();
    if (TerminalDevice::TakeResized() || afresh) LayOut();
    if (!stale_ && shownPixels_ == pixelVersion() && shownPalette_ == paletteVersion()) return;
    const std::vector<TerminalCell> wanted = PaintCells(*this, layout_, mode_);
    std::string out;
    writer_.Update(layout_, shown_, wanted, out);
    device_.Write(out);
    shownPixels_ = pixelVersion();
    shownPalette_ = paletteVersion();
    stale_ = false;
}

}  // namespace noctivor::backends::terminal
