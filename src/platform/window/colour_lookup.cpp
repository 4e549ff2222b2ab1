#include "platform/window/colour_lookup.h"

#include <cstring>

namespace noctivor::platform {

ColourLookup BuildColourLookup(const std::array<PackedColour, 256>& palette) {
    ColourLookup lookup{};
    for (std::size_t entry = 0; entry < palette.size(); ++entry) {
        const PackedColour colour = palette[entry];
        lookup[entry] = (std::uint32_t{Expand6To8(colour.red())} << 16) |
                        (std::uint32_t{Expand6To8(colour.green())} << 8) | Expand6To8(colour.blue());
    }
    return lookup;
}

void ExpandPicture(const VgaScreen& screen, const ColourLookup& lookup, void* pixels, int pitchBytes) {
    const std::uint8_t* attribute = screen.pixels().data();
    auto* row = static_cast<std::uint8_t*>(pixels);
    std::uint32_t line[VgaScreen::kWidth];
    for (int y = 0; y < VgaScreen::kHeight; ++y, row += pitchBytes) {
        for (int x = 0; x < VgaScreen::kWidth; ++x) line[x] = lookup[*attribute++];
        std::memcpy(row, line, sizeof line);  // the texture's rows need not be aligned for uint32_t
    }
}

}  // namespace noctivor::platform
