// The display service: the 320 x 200 mode with 256 attributes, its palette,
// solid shapes clipped to the screen and text in a 40 x 25 grid of 8 x 8 cells.
#pragma once

#include "shared/byte_string.h"
#include "shared/packed_colour.h"

namespace noctivor::platform::services {

class Screen {
public:
    virtual ~Screen() = default;

    // Enters the 320 x 200 mode: every pixel 0, the VGA default colours in all
    // 256 entries, the text position at row 1, column 1. Fails with
    // "Illegal function call" when there is no such display.
    virtual void EnterGraphicsMode() = 0;
    // Loads one palette entry; it shows at once, on pixels already drawn too.
    // A colour with a bit outside the three 6-bit fields: "Illegal function call".
    virtual void SetPaletteEntry(int attribute, PackedColour colour) = 0;

    // Solid shapes between two corners, clipped to 0..319 x 0..199 without an error.
    virtual void DrawLine(int x1, int y1, int x2, int y2, int attribute) = 0;
    virtual void DrawBox(int x1, int y1, int x2, int y2, int attribute) = 0;
    virtual void FillBox(int x1, int y1, int x2, int y2, int attribute) = 0;

    // Row 1..25, column 1..40; anything else: "Illegal function call".
    virtual void MoveTextCursor(int row, int column) = 0;
    // Each byte fills its cell, glyph in attribute 15 over attribute 0.
    virtual void WriteText(const ByteString& text, bool lineEnd) = 0;

    // Puts the display back into the mode it had before the run.
    virtual void RestoreMode() = 0;
};

}  // namespace noctivor::platform::services
