#include "backends/terminal/cell_layout.h"

#include <algorithm>
#include <cmath>

#include "pc/vga_screen.h"

namespace noctivor::platform::terminal {

CellLayout LayOutCells(int columns, int rows) {
    CellLayout layout;
    layout.columns = std::max(columns, 1);
    layout.rows = std::max(rows, 1);
    const bool small = layout.columns < VgaScreen::kTextColumns || layout.rows < VgaScreen::kTextRows;
    const bool withNote = small && layout.rows > 1;
    const int available = layout.rows - (withNote ? 1 : 0);

    layout.height = available;
    layout.width = static_cast<int>(std::lround(available * 8.0 / 3.0));
    if (layout.width > layout.columns) {
        layout.width = layout.columns;
        layout.height = std::clamp(static_cast<int>(std::lround(layout.width * 3.0 / 8.0)), 1, available);
    }
    layout.left = (layout.columns - layout.width) / 2;
    layout.top = (available - layout.height) / 2;
    layout.showsText = layout.width >= VgaScreen::kTextColumns;
    if (withNote) {
        layout.note = "noctivor needs " + std::to_string(VgaScreen::kTextColumns) + " x " +
                      std::to_string(VgaScreen::kTextRows) + " to show all its text; this terminal is " +
                      std::to_string(layout.columns) + " x " + std::to_string(layout.rows);
        if (static_cast<int>(layout.note.size()) > layout.columns)
            layout.note.resize(static_cast<std::size_t>(layout.columns));
        layout.noteRow = layout.rows - 1;
    }
    return layout;
}

}  // namespace noctivor::platform::terminal
