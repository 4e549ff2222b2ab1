// The 320 x 200 attributes as the 4:3 picture of a VGA monitor, made on the CPU
// in one pass: 320f x 240f colours, each pixel f wide and each line 6f/5 rows
// high. A row that straddles two lines shows both in proportion to how much of
// it each covers (in fifths), so every line keeps the same height on screen,
// where repeating rows would make some lines taller than others.
#pragma once

#include "backends/window/colour_lookup.h"
#include "pc/vga_screen.h"

namespace noctivor::platform::window {

// Writes the picture at `factor` (1 or more) into rows `pitchBytes` apart.
void ScalePicture(const VgaScreen& screen, const ColourLookup& lookup, int factor, void* pixels, int pitchBytes);

}  // namespace noctivor::platform::window
