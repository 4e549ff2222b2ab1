// The 320 x 200 attributes as the RGBA bytes of a canvas's ImageData, through
// the palette, each 6-bit level widened as the screenshots widen it.
#pragma once

#include <array>
#include <cstdint>

#include "pc/vga_screen.h"

namespace noctivor::platform::browser {

using CanvasPicture = std::array<std::uint8_t, VgaScreen::kWidth * VgaScreen::kHeight * 4>;

void PaintCanvasPicture(const VgaScreen& screen, CanvasPicture& picture);

}  // namespace noctivor::platform::browser
