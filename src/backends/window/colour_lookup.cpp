#include "backends/window/colour_lookup.h"

namespace noctivor::backends::window {

ColourLookup BuildColourLookup(const std::array<PackedColour, 256>& palette) {
    ColourLookup lookup{};
    for (std::size_t entry = 0; entry < palette.size(); ++entry) {
        const PackedColour colour = palette[entry];
        lookup[entry] = (std::uint32_t{Expand6To8(colour.red())} << 16) |
                        (std::uint32_t{Expand6To8(colour.green())} << 8) | Expand6To8(colour.blue());
    }
    return lookup;
}

}  // namespace noctivor::backends::window
