#include "backends/window/picture_scaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace noctivor::backends::window {
namespace {

// The scaled picture in rows with some padding after each, as textures have.
struct Scaled {
    Scaled(const platform::pc::VgaScreen& screen, int factor)
        : width(320 * factor),
          height(240 * factor),
          pitch(width + 3),
          pixels(static_cast<std::size_t>(pitch * height), 0xDEADBEEFu) {
        ScalePicture(screen, BuildColourLookup(screen.palette()), factor, pixels.data(), pitch * 4);
    }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * pitch + x)]; }
    int width, height, pitch;
    std::vector<std::uint32_t> pixels;
};

class PictureScalerTest : public ::testing::Test {
protected:
    PictureScalerTest() { screen_.EnterGraphicsMode(); }
    platform::pc::VgaScreen screen_;
};

TEST_F(PictureScalerTest, AtFiveTimesEachPixelIsAFiveBySixBlockOfItsColour) {
    for (int y = 0; y < 200; ++y) screen_.DrawLine(0, y, 319, y, y);
    for (int x = 0; x < 320; x += 3) screen_.DrawLine(x, 0, x, 199, 255 - x % 40);
    screen_.WriteText("SHARP", false);
    const ColourLookup lookup = BuildColourLookup(screen_.palette());
    const Scaled scaled(screen_, 5);
    int mismatches = 0;
    for (int y = 0; y < scaled.height; ++y) {
        for (int x = 0; x < scaled.width; ++x) mismatches += scaled.At(x, y) != lookup[screen_.Pixel(x / 5, y / 6)];
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(scaled.pixels[static_cast<std::size_t>(scaled.width)], 0xDEADBEEFu) << "the padding is left alone";
}

TEST_F(PictureScalerTest, EveryLineKeepsTheSameHeightAtEveryFactor) {
    // One white line at a time on black: its brightness summed down a column
    // is its height on the screen, 6/5 of the factor in rows, wherever it lies.
    screen_.SetPaletteEntry(1, PackedColour::FromComponents(63, 63, 63));
    for (int factor = 1; factor <= 5; ++factor) {
        for (int line = 0; line < 200; ++line) {
            screen_.FillBox(0, 0, 319, 199, 0);
            screen_.DrawLine(0, line, 319, line, 1);
            const Scaled scaled(screen_, factor);
            int blue = 0;  // one channel: 255 for a full row, 51 for each fifth
            for (int y = 0; y < scaled.height; ++y) blue += static_cast<int>(scaled.At(7 * factor, y) & 0xFF);
            ASSERT_EQ(blue, 51 * 6 * factor) << "line " << line << " at factor " << factor;
        }
    }
}

TEST_F(PictureScalerTest, ARowBetweenTwoLinesMixesThemInFifths) {
    // At factor 1 five lines become six rows: line 0, then 1/5 of line 0 and
    // 4/5 of line 1, 2/5 + 3/5, 3/5 + 2/5, 4/5 + 1/5, then line 4 alone.
    const PackedColour colours[5] = {PackedColour::FromComponents(0, 0, 63), PackedColour::FromComponents(0, 63, 0),
                                     PackedColour::FromComponents(63, 0, 0), PackedColour::FromComponents(63, 63, 63),
                                     PackedColour::FromComponents(0, 0, 0)};
    for (int i = 0; i < 5; ++i) screen_.SetPaletteEntry(10 + i, colours[i]);
    for (int y = 0; y < 200; ++y) screen_.DrawLine(0, y, 319, y, 10 + y % 5);
    const Scaled scaled(screen_, 1);
    // red, red + green, green + blue, blue + white, white + black, black
    const std::uint32_t expected[6] = {0xFF0000u, 0x33CC00u, 0x006699u, 0x6666FFu, 0xCCCCCCu, 0x000000u};
    for (int row = 0; row < 6; ++row) EXPECT_EQ(scaled.At(100, row), expected[row]) << "row " << row;
    EXPECT_EQ(scaled.At(0, 239), 0x000000u) << "the last row is the last line alone";
    EXPECT_EQ(scaled.At(0, 234), 0xFF0000u) << "line 195 alone";
}

}  // namespace
}  // namespace noctivor::backends::window
