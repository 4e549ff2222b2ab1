// Where the 320 x 200 picture stands in a terminal of a given size.
#pragma once

#include <string>

namespace noctivor::backends::terminal::cells {

struct CellLayout {
    // The fewest cells a row of text must have to show the prompts as characters.
    static constexpr int kPromptColumns = 22;

    int columns = 0, rows = 0;  // the terminal
    // The picture, in cells counted from 0. Each cell shows two pixels' worth of
    // rows (upper and lower half), so with cells twice as tall as wide a picture
    // of width : 2 x height = 4 : 3 has the shape of the PC's screen.
    int left = 0, top = 0, width = 1, height = 1;
    bool showsText = false;  // wide enough for the prompts as characters
    std::string note;        // why the text is not shown, on the last row; empty when it is
    int noteRow = 0;
};

// The largest 4:3 picture that fits, centred; in a terminal too short for a
// 4:3 picture 40 cells wide, the picture is as wide as 40 columns allow, so
// every text column keeps a cell of its own. Only a terminal too narrow for
// the prompts gives up its last row to a note saying so.
CellLayout LayOutCells(int columns, int rows);

}  // namespace noctivor::backends::terminal::cells
