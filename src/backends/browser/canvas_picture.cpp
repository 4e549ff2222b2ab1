#include "backends/browser/canvas_picture.h"

#include <cstring>

namespace noctivor::backends::browser {

void PaintCanvasPicture(const platform::pc::VgaScreen& screen, CanvasPicture& picture) {
    constexpr std::size_t kBytesPerPixel = 4;
    std::array<std::uint8_t, 256 * kBytesPerPixel> colours{};
    for (std::size_t entry = 0; entry < screen.palette().size(); ++entry) {
        const PackedColour colour = screen.palette()[entry];
        std::uint8_t* rgba = colours.data() + entry * kBytesPerPixel;
        rgba[0] = Expand6To8(colour.red());
        rgba[1] = Expand6To8(colour.green());
        rgba[2] = Expand6To8(colour.blue());
        rgba[3] = 255;
    }
    // Plain pointers and one four-byte copy a pixel: the page's first painting
    // runs this before the browser has optimised any of it, where each of the
    // 64 000 pixels going through the arrays' bounds-checked accessors was a call.
    const std::uint8_t* attribute = screen.pixels().data();
    std::uint8_t* out = picture.data();
    for (std::size_t pixel = 0; pixel < screen.pixels().size(); ++pixel, out += kBytesPerPixel) {
        std::memcpy(out, colours.data() + attribute[pixel] * kBytesPerPixel, kBytesPerPixel);
    }
}

}  // namespace noctivor::backends::browser
