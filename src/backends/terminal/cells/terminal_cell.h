// One character cell of the terminal as noctivor paints it.
#pragma once

#include <cstdint>

namespace noctivor::backends::terminal::cells {

// Colours are 0xRRGGBB in true colour, or an index of the 256-colour palette.
struct TerminalCell {
    static constexpr std::uint8_t kPicture = 0;    // upper half in `upper`, lower half in `lower`
    static constexpr std::uint8_t kUnknown = 255;  // what the terminal shows is not known

    std::uint8_t glyph = kUnknown;  // kPicture, or a printable ASCII character in `upper` over `lower`
    std::uint32_t upper = 0;
    std::uint32_t lower = 0;

    friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

}  // namespace noctivor::backends::terminal::cells
