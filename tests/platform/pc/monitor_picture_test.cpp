#include "platform/pc/monitor_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

namespace noctivor::platform::pc {
namespace {

TEST(ColourLookupTest, WidensEachSixBitLevelSoThatFullIsFull) {
    struct Case {
        PackedColour colour;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {PackedColour::FromComponents(0, 0, 0), 0x000000u},
        {PackedColour::FromComponents(0, 0, 63), 0xFF0000u},   // red
        {PackedColour::FromComponents(0, 63, 0), 0x00FF00u},   // green
        {PackedColour::FromComponents(63, 0, 0), 0x0000FFu},   // blue
        {PackedColour::FromComponents(32, 16, 1), 0x044182u},  // (c << 2) | (c >> 4): 1 -> 4, 16 -> 65, 32 -> 130
    };
    std::array<PackedColour, 256> palette{};
    for (std::size_t i = 0; i < std::size(cases); ++i) palette[i + 1] = cases[i].colour;
    const ColourLookup lookup = BuildColourLookup(palette);
    EXPECT_EQ(lookup[0], 0x000000u);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(lookup[i + 1], cases[i].expected) << "entry " << i + 1;
}

struct LayoutCase {
    int outputWidth, outputHeight;
    PictureLayout expected;
};
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.outputWidth << "x" << c.outputHeight; }

class PictureLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PictureLayoutTest, FillsTheLargestWhole4To3PictureCentred) {
    const LayoutCase& c = GetParam();
    const PictureLayout got = LayOutPicture(c.outputWidth, c.outputHeight);
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
    EXPECT_EQ(got.factor, c.expected.factor);
    // The picture is made at the rectangle's size, or larger where it must shrink.
    EXPECT_GE(320 * got.factor, got.width);
    EXPECT_GE(240 * got.factor, got.height);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureLayoutTest,
    ::testing::Values(
        // exactly 4:3 at whole factors
        LayoutCase{320, 240, {0, 0, 320, 240, 1}}, LayoutCase{640, 480, {0, 0, 640, 480, 2}},
        LayoutCase{960, 720, {0, 0, 960, 720, 3}}, LayoutCase{1600, 1200, {0, 0, 1600, 1200, 5}},
        // wide and tall windows: bars at the sides or above and below, the factor from the tighter side
        LayoutCase{1920, 1080, {320, 60, 1280, 960, 4}}, LayoutCase{1000, 1000, {20, 140, 960, 720, 3}},
        LayoutCase{959, 719, {159, 119, 640, 480, 2}},
        // smaller than one 4:3 picture: the shape is kept, the smallest picture shrunk
        LayoutCase{200, 100, {33, 0, 133, 100, 1}}, LayoutCase{160, 400, {0, 140, 160, 120, 1}},
        // a minimised window has no room at all
        LayoutCase{0, 0, {0, 0, 0, 0, 1}}));

TEST(RowsShowingLinesTest, TheRowsOfALineIncludeTheOnesItSharesWithItsNeighbours) {
    struct Case {
        int factor, firstLine, lastLine;
        RowRange expected;
    };
    const Case cases[] = {
        // At factor 1 lines 0..4 fill rows 0..5: row 1 mixes lines 0 and 1, row 5 is line 4 alone.
        {1, 0, 0, {0, 2}},
        {1, 1, 1, {1, 3}},
        {1, 4, 4, {4, 6}},
        {1, 199, 199, {238, 240}},
        // At factor 3 a star's eight lines.
        {3, 104, 111, {374, 404}},
        // At factor 5 every line is six whole rows.
        {5, 10, 11, {60, 72}},
    };
    for (const Case& c : cases) {
        const RowRange got = RowsShowingLines(c.factor, c.firstLine, c.lastLine);
        EXPECT_EQ(got.first, c.expected.first) << "lines " << c.firstLine << "-" << c.lastLine << " at " << c.factor;
        EXPECT_EQ(got.end, c.expected.end) << "lines " << c.firstLine << "-" << c.lastLine << " at " << c.factor;
    }
    for (int factor = 1; factor <= 9; ++factor) {
        EXPECT_EQ(RowsShowingLines(factor, 0, 199).first, 0);
        EXPECT_EQ(RowsShowingLines(factor, 0, 199).end, 240 * factor);
    }
}

// The scaled picture in rows with some padding after each, as textures have.
struct Scaled {
    Scaled(const VgaScreen& screen, int factor)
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
    VgaScreen screen_;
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
}  // namespace noctivor::platform::pc
