// Where the 320 x 200 picture stands in a terminal of a given size.
#pragma once

#include <string>

namespace noctivor::backends::terminal::cells {

struct CellLayout {
    int columns = 0, rows = 0;  // the terminal
    // The picture, in cells counted from 0. Each cell shows two pixels' worth of
    // rows (upper and lower half), so with cells twice as tall as wide a picture
    // of width : 2 x height = 4 : 3 has the shape of the PC's screen.
    int left = 0, top = 0, width = 1, height = 1;
    bool showsText = false;  // wide enough to give each text column a cell of its own
    std::string note;        // how far short of the text grid, on the last row; empty when it fits
    int noteRow = 0;
};

// The largest 4:3 picture that fits, centred. A terminal smaller than the
// 40 x 25 text grid gives up its last row to a note saying what it lacks.
CellLayout LayOutCells(int columns, int rows);

}  // namespace noctivor::backends::terminal::cells
