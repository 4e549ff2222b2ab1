// Pictures of the screen as 8-bit indexed PNG files: pixel = attribute,
// PLTE = the 256 palette entries expanded from 6 to 8 bits. Written for speed
// (zlib level 1), and the same screen always gives the same bytes. Built as
// the screenshots module (libpng and zlib behind it), which the program loads
// only when screenshots are asked for.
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

// WriteScreenPng as the module gives it: `problem` receives its result.
using ScreenPngWriter = void (*)(const char* path, const platform::pc::VgaScreen& screen, std::string& problem);

}  // namespace noctivor::backends::headless

// The screenshots module's entry, looked up by this name: a ScreenPngWriter.
extern "C" void noctivor_write_screen_png(const char* path, const noctivor::platform::pc::VgaScreen& screen,
                                          std::string& problem);
inline constexpr const char* kScreenPngEntry = "noctivor_write_screen_png";
