// Palette colours as the display stores them: 65536 * blue + 256 * green + red.
#pragma once

#include <cstdint>

namespace noctivor {

// One palette colour, each component a 6-bit VGA DAC level from 0 to 63.
struct PackedColour {
    std::int32_t value = 0;

    static constexpr PackedColour FromComponents(int blue, int green, int red) {
        return PackedColour{blue * 65536 + green * 256 + red};
    }
    constexpr int red() const { return value & 0xFF; }
    constexpr int green() const { return (value >> 8) & 0xFF; }
    constexpr int blue() const { return (value >> 16) & 0xFF; }
    // False when a bit lies outside the three 6-bit fields; the palette refuses such values.
    constexpr bool IsValid() const { return (static_cast<std::uint32_t>(value) & ~0x003F3F3Fu) == 0; }

    friend constexpr bool operator==(PackedColour, PackedColour) = default;
};

// The DAC holds 6 bits a component; scale to 8 bits so 63 becomes 255 exactly.
constexpr std::uint8_t Expand6To8(int level) { return static_cast<std::uint8_t>((level << 2) | (level >> 4)); }

}  // namespace noctivor
