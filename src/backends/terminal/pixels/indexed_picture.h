// The screen's attributes scaled to the terminal's pixels, nearest neighbour:
// each output pixel shows the attribute at its centre, so no colour is made
// that the palette does not hold. A scaled screen keeps each distinct row
// once and says which row shows which, and in which spans of columns every
// row holds one attribute: a 2880 x 2160 picture is 200 rows of 320 spans,
// and what encodes it can work in those rather than in its 6 M pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc/monitor_picture.h"
#include "platform/pc/vga_screen.h"

namespace noctivor::backends::terminal::pixels {

struct IndexedPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // attributes of the stored rows, `width` each
    // The stored row that row y shows; empty when row y is stored row y.
    std::vector<int> rowOf;
    // Widths of the spans of columns, left to right, in each of which every
    // row holds one attribute; empty when each column is a span of its own.
    std::vector<int> spans;

    int StoredRow(int y) const { return rowOf.empty() ? y : rowOf[static_cast<std::size_t>(y)]; }
    const std::uint8_t* Row(int y) const {
        return &pixels[static_cast<std::size_t>(StoredRow(y)) * static_cast<std::size_t>(width)];
    }
    std::uint8_t At(int x, int y) const { return Row(y)[x]; }
};

// The whole 320 x 200 screen as `width` x `height` pixels.
IndexedPicture ScaleIndexed(const platform::pc::VgaScreen& screen, int width, int height);

// A rectangle of a picture, in its pixels.
struct PicturePart {
    int left = 0, top = 0, width = 0, height = 0;
};

// `part` of `picture` as a picture of its own.
IndexedPicture CropIndexed(const IndexedPicture& picture, const PicturePart& part);

// The rows of a picture `height` high that show any of screen lines
// `firstLine` to `lastLine`: [first, end).
struct PixelRows {
    int first = 0, end = 0;
};
PixelRows RowsShowingScreenLines(int height, int firstLine, int lastLine);

// 0x00RRGGBB of each attribute, as the window shows it.
using PaletteColours = platform::pc::ColourLookup;

}  // namespace noctivor::backends::terminal::pixels
