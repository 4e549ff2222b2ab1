#include "backends/terminal/cells/cell_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/pc/vga_screen.h"

namespace noctivor::backends::terminal::cells {

CellLayout LayOutCells(int columns, int rows) {
    CellLayout layout;
    layout.columns = std::max(columns, 1);
    layout.rows = std::max(rows, 1);
    const bool narrow = layout.columns < CellLayout::kPromptColumns;
    const bool withNote = narrow && layout.rows > 1;
    const int available = layout.rows - (withNote ? 1 : 0);

    layout.height = available;
    layout.width = static_cast<int>(std::lround(available * 8.0 / 3.0));
    if (layout.width > layout.columns) {
        layout.width = layout.columns;
        layout.height = std::clamp(static_cast<int>(std::lround(layout.width * 3.0 / 8.0)), 1, available);
    }
    // A short terminal: the picture is squeezed in height rather than the text
    // in width, since the prompts' slots are three text columns apart.
    layout.width = std::max(layout.width, std::min(layout.columns, platform::pc::VgaScreen::kTextColumns));
    layout.left = (layout.columns - layout.width) / 2;
    layout.top = (available - layout.height) / 2;
    layout.showsText = !narrow;
    if (withNote) {
        layout.note = "Text needs " + std::to_string(CellLayout::kPromptColumns) + " columns";
        if (static_cast<int>(layout.note.size()) > layout.columns)
            layout.note.resize(static_cast<std::size_t>(layout.columns));
        layout.noteRow = layout.rows - 1;
    }
    return layout;
}

}  // namespace noctivor::backends::terminal::cells
