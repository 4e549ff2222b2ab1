// The in-memory VGA shown in a Windows console as half-block cells, as the
// terminal backend shows it on other systems. Drawing only changes memory;
// Present sends the cells that changed since the last time.
#pragma once

#include <cstdint>
#include <vector>

#include "backends/terminal/cells/cell_layout.h"
#include "backends/terminal/cells/cell_writer.h"
#include "backends/terminal/cells/colour_mode.h"
#include "backends/terminal/cells/terminal_cell.h"
#include "backends/terminal/windows/console_device.h"
#include "platform/pc/vga_screen.h"

namespace noctivor::backends::terminal::windows {

class ConsoleScreen : public platform::pc::VgaScreen {
public:
    ConsoleScreen(ConsoleDevice& device, cells::ColourMode mode) : device_(device), writer_(mode), mode_(mode) {}
    ~ConsoleScreen() override;

    // Takes the console (the first time), then enters the mode as every VGA does.
    void EnterGraphicsMode() override;
    void RestoreMode() override;

    // Shows what changed; after a change of the console's size, everything.
    void Present();
    bool consoleTaken() const { return device_.taken(); }

private:
    void LayOut(int columns, int rows);

    ConsoleDevice& device_;
    cells::CellWriter writer_;
    cells::ColourMode mode_;
    cells::CellLayout layout_;
    std::vector<cells::TerminalCell> shown_;
    std::uint64_t shownPixels_ = 0, shownPalette_ = 0;
    bool stale_ = true;  // nothing shown yet for the current layout
};

}  // namespace noctivor::backends::terminal::windows
