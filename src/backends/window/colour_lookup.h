// The palette as 32-bit pixels: attributes become colours through one table of
// 256 entries, so a palette load recolours everything already drawn, as the
// VGA's DAC does.
#pragma once

#include <array>
#include <cstdint>

#include "shared/packed_colour.h"

namespace noctivor::backends::window {

// 0x00RRGGBB for each attribute, each 6-bit level c widened to (c << 2) | (c >> 4).
using ColourLookup = std::array<std::uint32_t, 256>;

ColourLookup BuildColourLookup(const std::array<PackedColour, 256>& palette);

}  // namespace noctivor::backends::window
