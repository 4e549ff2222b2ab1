// The 320 x 200 attributes as the RGBA bytes of a canvas's ImageData, through
// the palette, each 6-bit level widened as the screenshots widen it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/vga_screen.h"

namespace noctivor::backends::browser {

using CanvasPicture = std::array<std::uint8_t, platform::pc::VgaScreen::kWidth * platform::pc::VgaScreen::kHeight * 4>;

void PaintCanvasPicture(const platform::pc::VgaScreen& screen, CanvasPicture& picture);

}  // namespace noctivor::backends::browser
