// A picture of palette attributes as a sixel image, encoded directly from the
// attributes: every colour register is one colour of the palette, so nothing
// is quantised and no colour is lost.
#pragma once

#include <cstdint>
#include <string>

#include "backends/terminal/indexed_picture.h"

namespace noctivor::backends::terminal {

// A sixel colour register takes each channel in percent: the percent whose
// value comes back nearest to the 8-bit `level`.
int SixelPercent(std::uint8_t level);

// Appends to `out` the image of rows [firstRow, endRow) of `picture`, drawn at
// the cursor, pixels square, every pixel painted. Registers are defined for
// the colours of those rows only (a terminal may give each image its own).
void EncodeSixel(const IndexedPicture& picture, int firstRow, int endRow, const PaletteColours& colours,
                 std::string& out);

}  // namespace noctivor::backends::terminal
