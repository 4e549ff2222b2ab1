// Reads the screenshots back with libpng, keeping what the file says: the
// header's depth and colour type, the PLTE entries and the raw pixel indexes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace noctivor::testing {

struct PngPicture {
    std::string problem;  // empty when the file was read
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = -1;
    std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue
    std::vector<std::uint8_t> pixels;                  // one byte a pixel, rows top first

    std::uint8_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    }
};

PngPicture ReadPng(const std::string& path);

}  // namespace noctivor::testing
