#include "backends/terminal/cells/cell_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/pc/vga_screen.h"

namespace noctivor::backends::terminal::cells {
namespace {

std::string Count(int number, const std::string& thing) {
    return (number == 1 ? std::string("one") : std::to_string(number)) + " " + thing + (number == 1 ? "" : "s");
}

// "one row", "3 columns", "3 columns and one row": what the text grid lacks.
std::string WhatIsShort(int columns, int rows) {
    const int columnsShort = std::max(platform::pc::VgaScreen::kTextColumns - columns, 0);
    const int rowsShort = std::max(platform::pc::VgaScreen::kTextRows - rows, 0);
    if (columnsShort == 0) return Count(rowsShort, "row");
    if (rowsShort == 0) return Count(columnsShort, "column");
    return Count(columnsShort, "column") + " and " + Count(rowsShort, "row");
}

}  // namespace

CellLayout LayOutCells(int columns, int rows) {
    CellLayout layout;
    layout.columns = std::max(columns, 1);
    layout.rows = std::max(rows, 1);
    const bool small =
        layout.columns < platform::pc::VgaScreen::kTextColumns || layout.rows < platform::pc::VgaScreen::kTextRows;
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
    layout.showsText = layout.width >= platform::pc::VgaScreen::kTextColumns;
    if (withNote) {
        layout.note = "This terminal is " + WhatIsShort(layout.columns, layout.rows) + " short of " +
                      std::to_string(platform::pc::VgaScreen::kTextColumns) + " x " +
                      std::to_string(platform::pc::VgaScreen::kTextRows) +
                      (layout.showsText ? ": some text rows share a row" : ": the text is drawn in the picture");
        if (static_cast<int>(layout.note.size()) > layout.columns)
            layout.note.resize(static_cast<std::size_t>(layout.columns));
        layout.noteRow = layout.rows - 1;
    }
    return layout;
}

}  // namespace noctivor::backends::terminal::cells
