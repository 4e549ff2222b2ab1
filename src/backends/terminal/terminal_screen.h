// The in-memory VGA shown in a terminal. Drawing only changes memory; Present
// sends the cells that changed since the last time, so a whole painting with
// its palette loads costs one update, and a star costs one cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backends/terminal/cell_layout.h"
#include "backends/terminal/cell_writer.h"
#include "backends/terminal/colour_mode.h"
#include "backends/terminal/terminal_cell.h"
#include "backends/terminal/terminal_device.h"
#include "platform/pc/vga_screen.h"

namespace noctivor::backends::terminal {

class TerminalScreen : public platform::pc::VgaScreen {
public:
    // `settingProblem`: a refused colour setting, which ends the run before the
    // terminal is taken.
    TerminalScreen(TerminalDevice& device, ColourMode mode, std::string settingProblem)
        : device_(device), writer_(mode), mode_(mode), settingProblem_(std::move(settingProblem)) {}
    ~TerminalScreen() override;

    // Takes the terminal (the first time), then enters the mode as every VGA does.
    void EnterGraphicsMode() override;
    void RestoreMode() override;

    // Shows what changed; after a change of the terminal's size, or once back
    // from being stopped (SIGTSTP, then SIGCONT), everything.
    void Present();
    bool terminalTaken() const { return device_.taken(); }

private:
    void LayOut();

    TerminalDevice& device_;
    CellWriter writer_;
    ColourMode mode_;
    std::string settingProblem_;
    CellLayout layout_;
    std::vector<TerminalCell> shown_;
    std::uint64_t shownPixels_ = 0, shownPalette_ = 0;
    bool stale_ = true;  // nothing shown yet for the current layout
};

}  // namespace noctivor::backends::terminal
