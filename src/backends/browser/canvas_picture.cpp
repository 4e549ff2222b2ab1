/*
 * Turns screen attributes into RGBA bytes in two passes: the palette is widened once into a
 * 256-entry table, then each pixel only copies four bytes from it.
 */
#include "backends/browser/canvas_picture.h"

namespace noctivor::backends::browser {

void PaintCanvasPicture(const platform::pc::VgaScreen& screen, CanvasPicture& picture) {
    std::array<std::array<std::uint8_t, 4>, 256> colours{};
    for (std::size_t entry = 0; entry < colours.size(); ++entry) {
        const PackedColour colour = screen.palette()[entry];
        colours[entry] = {Expand6To8(colour.red()), Expand6To8(colour.green()), Expand6To8(colour.blue()), 255};
    }
    std::uint8_t* out = picture.data();
    // An 8-bit attribute cannot index past the table's 256 entries.
    for (const std::uint8_t attribute : screen.pixels()) {
        const auto& rgba = colours[attribute];
        out[0] = rgba[0];
        out[1] = rgba[1];
        out[2] = rgba[2];
        out[3] = rgba[3];
        out += 4;
    }
}

}  // namespace noctivor::backends::browser
