// The in-memory VGA screen as terminal cells: upper-half blocks for the
// picture, real characters for what the text service wrote.
#pragma once

#include <cstdint>
#include <vector>

#include "backends/terminal/cells/cell_layout.h"
#include "backends/terminal/cells/colour_mode.h"
#include "backends/terminal/cells/terminal_cell.h"
#include "platform/pc/vga_screen.h"

namespace noctivor::backends::terminal::cells {

// The nearest colour of the 256-colour palette's cube and grey ramp (16-255;
// entries 0-15 differ from one terminal to the next, so they are not used).
std::uint8_t NearestPaletteIndex(int red, int green, int blue);

// Every cell of the picture area, row by row. Each half cell is the average of
// the pixels it covers. When the layout shows text, the text cells' pixels
// count as the text background instead, and each run of text stands as
// characters on one row, centred where it stands on the PC's screen, in the
// colours of attributes 15 and 0.
std::vector<TerminalCell> PaintCells(const platform::pc::VgaScreen& screen, const CellLayout& layout, ColourMode mode);

}  // namespace noctivor::backends::terminal::cells
