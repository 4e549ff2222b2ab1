// A VGA monitor's view of the 320 x 200 picture, for any output that shows it
// at a size of its own: the DAC's 6-bit levels as 8-bit colours, where the
// picture stands (the 200 lines in the monitor's 4:3 shape, at the largest
// whole factor that fits), and the picture made at that factor.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/vga_screen.h"
#include "shared/packed_colour.h"

namespace noctivor::platform::pc {

// The palette as 32-bit pixels: attributes become colours through one table of
// 256 entries, so a palette load recolours everything already drawn, as the
// DAC does. 0x00RRGGBB for each attribute, each 6-bit level c widened to
// (c << 2) | (c >> 4).
using ColourLookup = std::array<std::uint32_t, 256>;

ColourLookup BuildColourLookup(const std::array<PackedColour, 256>& palette);

// Where the picture stands in an output of any size: it fills 320k x 240k
// output pixels for the largest whole k that fits, centred, with black bars
// around it.
struct PictureLayout {
    // The rectangle the picture fills, in output pixels; empty when there is no room.
    int x = 0, y = 0, width = 0, height = 0;
    // The picture is made at 320 * factor x 240 * factor. That is the
    // rectangle itself, except in an output smaller than 320 x 240, where the
    // smallest picture is filtered down to it.
    int factor = 1;
};

PictureLayout LayOutPicture(int outputWidth, int outputHeight);

// The picture at a factor f, made on the CPU in one pass: 320f x 240f
// colours, each pixel f wide and each line 6f/5 rows high. A row that
// straddles two lines shows both in proportion to how much of it each covers
// (in fifths), so every line keeps the same height on screen, where repeating
// rows would make some lines taller than others.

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
void ScalePicture(const VgaScreen& screen, const ColourLookup& lookup, int factor, void* pixels, int pitchBytes);

// Only `rows` of the picture; `pixels` is where row rows.first goes.
void ScalePictureRows(const VgaScreen& screen, const ColourLookup& lookup, int factor, RowRange rows, void* pixels,
                      int pitchBytes);

}  // namespace noctivor::platform::pc
