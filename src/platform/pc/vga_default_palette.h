#pragma once

#include <array>

#include "shared/packed_colour.h"

namespace noctivor::platform::pc {

// The colours a VGA loads into all 256 entries when it enters the 320 x 200 mode.
const std::array<PackedColour, 256>& VgaDefaultPalette();

}  // namespace noctivor::platform::pc
