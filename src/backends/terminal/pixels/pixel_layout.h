// Where the picture stands when the terminal draws pixels: the monitor's 4:3
// rectangle, as the window lays it out, in the terminal's text area, anchored
// to the cell its top-left corner falls in.
#pragma once

namespace noctivor::backends::terminal::pixels {

struct PixelLayout {
    int cellWidth = 0, cellHeight = 0;  // pixels of one cell
    int width = 0, height = 0;          // the picture in pixels; 0 when there is no room
    int column = 0, row = 0;            // the cell (0-based) the picture starts in
    int offsetX = 0, offsetY = 0;       // pixels into that cell
    int factor = 1;                     // the whole-number scale (1 below 320 x 240 too)
};

// `pixelWidth` x `pixelHeight`: the text area of `columns` x `rows` cells.
// `offsetsInCell`: the picture may start inside a cell (the kitty protocol);
// else it starts on a cell's corner, centred to the nearest cell.
PixelLayout LayOutPixels(int columns, int rows, int pixelWidth, int pixelHeight, bool offsetsInCell);

}  // namespace noctivor::backends::terminal::pixels
