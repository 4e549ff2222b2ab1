// A picture of palette attributes as an indexed PNG, made in time that grows
// with its distinct rows and spans rather than its pixels: a row like the one
// above is all zeros after PNG's Up filter and goes into the deflate stream as
// a few run-length codes without being looked at, and the other rows are
// packed as runs of their spans, each byte of a span looked at once. So a
// 2880 x 2160 picture scaled from 320 x 200 costs little more to make than a
// small one.
#pragma once

#include <string>

#include "backends/terminal/pixels/indexed_picture.h"

namespace noctivor::backends::terminal::pixels {

// Rows [firstRow, endRow) of `picture` (0 <= firstRow < endRow <= height,
// width > 0) as a PNG of 8-bit indices with the whole palette.
std::string IndexedPng(const IndexedPicture& picture, int firstRow, int endRow, const PaletteColours& colours);

}  // namespace noctivor::backends::terminal::pixels
