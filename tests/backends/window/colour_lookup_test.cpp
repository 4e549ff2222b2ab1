#include "backends/window/colour_lookup.h"

#include <gtest/gtest.h>

namespace noctivor::backends::window {
namespace {

TEST(ColourLookupTest, WidensEachSixBitLevelSoThatFullIsFull) {
    std::array<PackedColour, 256> palette{};
    palette[1] = PackedColour::FromComponents(0, 0, 63);   // red
    palette[2] = PackedColour::FromComponents(0, 63, 0);   // green
    palette[3] = PackedColour::FromComponents(63, 0, 0);   // blue
    palette[4] = PackedColour::FromComponents(32, 16, 1);  // blue 32, green 16, red 1
    const ColourLookup lookup = BuildColourLookup(palette);
    EXPECT_EQ(lookup[0], 0x000000u);
    EXPECT_EQ(lookup[1], 0xFF0000u);
    EXPECT_EQ(lookup[2], 0x00FF00u);
    EXPECT_EQ(lookup[3], 0x0000FFu);
    // (c << 2) | (c >> 4): 1 -> 4, 16 -> 65, 32 -> 130
    EXPECT_EQ(lookup[4], 0x044182u);
}

}  // namespace
}  // namespace noctivor::backends::window
