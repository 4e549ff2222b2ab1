// The 320 x 200 attributes as the 4:3 picture of a VGA monitor, made on the CPU
// in one pass: 320f x 240f colours, each pixel f wide and each line 6f/5 rows
// high. A row that straddles two lines shows both in proportion to how much of
// it each covers (in fifths), so every line keeps the same height on screen,
// where repeating rows would make some lines taller than others.
#pragma once

#include "backends/window/colour_lookup.h"
#include "platform/pc/vga_screen.h"

namespace noctivor::backends::window {

// Rows [first, end) of the picture at one factor.
struct RowRange {
    int first = 0;
    int end = 0;
};

// The rows of the picture at `factor` that show any of lines first to last
// (0 to 199): the rows blended with a neighbour included.
RowRange RowsShowingLines(int factor, int firstLine, int lastLine);

// Writes the picture at `factor` (1 or more) into rows `pitchBytes` apart.
// Each colour is a 32-bit pixel with 8-bit channels, whatever their order:
// a lookup for the target's own pixel format blends as well as 0x00RRGGBB.
void ScalePicture(const platform::pc::VgaScreen& screen, const ColourLookup& lookup, int factor, void* pixels, int pitchBytes);

// Only `rows` of the picture; `pixels` is where row rows.first goes.
void ScalePictureRows(const platform::pc::VgaScreen& screen, const ColourLookup& lookup, int factor, RowRange rows, void* pixels,
                      int pitchBytes);

}  // namespace noctivor::backends::window
