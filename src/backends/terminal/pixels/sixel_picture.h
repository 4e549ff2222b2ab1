// A picture of palette attributes as a sixel image, encoded directly from the
// attributes: every colour register is one colour of the palette, so nothing
// is quantised and no colour is lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backends/terminal/pixels/indexed_picture.h"

namespace noctivor::backends::terminal::pixels {

// A sixel colour register takes each channel in percent: the percent whose
// value comes back nearest to the 8-bit `level`.
int SixelPercent(std::uint8_t level);

// The colour register each colour was given. Kept from one image to the next
// while the palette stays, it gives a colour the same register in each: in a
// terminal whose images share their registers (a VT340), an image defining its
// registers then leaves the colours of those shown before as they were.
class SixelRegisters {
public:
    // The register of `colour`: a new one the first time.
    int For(std::uint32_t colour);
    void Clear() { colours_.clear(); }

private:
    std::vector<std::uint32_t> colours_;  // by register
};

// Appends to `out` the image of rows [firstRow, endRow) of `picture`, drawn at
// the cursor, pixels square, every pixel painted. Registers are defined for
// the colours of those rows only (a terminal may give each image its own).
void EncodeSixel(const IndexedPicture& picture, int firstRow, int endRow, const PaletteColours& colours,
                 SixelRegisters& registers, std::string& out);
// The same with registers of its own.
void EncodeSixel(const IndexedPicture& picture, int firstRow, int endRow, const PaletteColours& colours,
                 std::string& out);

}  // namespace noctivor::backends::terminal::pixels
