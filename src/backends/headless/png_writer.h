// Pictures of the screen as 8-bit indexed PNG files: pixel = attribute,
// PLTE = the 256 palette entries expanded from 6 to 8 bits. Written for speed
// (zlib level 1), and the same screen always gives the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shared/packed_colour.h"

namespace noctivor::platform::pc {
class VgaScreen;
}  // namespace noctivor::platform::pc

namespace noctivor::backends::headless {

// Returns an empty string on success, else what went wrong.
std::string WriteIndexedPng(const std::string& path, int width, int height, const std::uint8_t* pixels,
                            const std::array<PackedColour, 256>& palette);

std::string WriteScreenPng(const std::string& path, const platform::pc::VgaScreen& screen);

}  // namespace noctivor::backends::headless
