#include "platform/window/colour_lookup.h"

#include <gtest/gtest.h>

#include <vector>

namespace noctivor::platform {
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

TEST(ColourLookupTest, ExpandsEveryAttributeThroughThePaletteIntoPaddedRows) {
    VgaScreen screen;
    screen.EnterGraphicsMode();
    screen.FillBox(0, 0, 319, 199, 7);
    screen.DrawLine(0, 0, 319, 0, 200);
    screen.DrawLine(319, 199, 319, 199, 9);
    screen.SetPaletteEntry(200, PackedColour::FromComponents(63, 0, 63));
    const ColourLookup lookup = BuildColourLookup(screen.palette());

    constexpr int kPitchPixels = 330;  // rows longer than the picture, as textures may have
    std::vector<std::uint32_t> pixels(kPitchPixels * 200, 0xDEADBEEFu);
    ExpandPicture(screen, lookup, pixels.data(), kPitchPixels * 4);
    EXPECT_EQ(pixels[0], 0xFF00FFu);
    EXPECT_EQ(pixels[319], 0xFF00FFu);
    EXPECT_EQ(pixels[kPitchPixels], lookup[7]);
    EXPECT_EQ(pixels[199 * kPitchPixels + 318], lookup[7]);
    EXPECT_EQ(pixels[199 * kPitchPixels + 319], lookup[9]);
    // The padding after each row is left alone.
    EXPECT_EQ(pixels[320], 0xDEADBEEFu);
    EXPECT_EQ(pixels[199 * kPitchPixels + 329], 0xDEADBEEFu);
}

}  // namespace
}  // namespace noctivor::platform
