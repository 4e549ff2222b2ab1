#include "backends/browser/canvas_picture.h"

#include <gtest/gtest.h>

namespace noctivor::backends::browser {
namespace {

// The canvas shows each pixel in its attribute's colour at the moment of
// painting, widened from 6 bits as the screenshots widen it, fully opaque.
TEST(CanvasPictureTest, ShowsEveryPixelThroughThePalette) {
    platform::pc::VgaScreen screen;
    screen.EnterGraphicsMode();
    screen.SetPaletteEntry(7, PackedColour::FromComponents(63, 32, 1));
    screen.FillBox(10, 20, 12, 21, 7);
    screen.DrawLine(319, 199, 319, 199, 255);

    CanvasPicture picture{};
    PaintCanvasPicture(screen, picture);

    auto at = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>((y * 320 + x) * 4);
        return std::array<int, 4>{picture[i], picture[i + 1], picture[i + 2], picture[i + 3]};
    };
    EXPECT_EQ(at(11, 20), (std::array<int, 4>{Expand6To8(1), Expand6To8(32), 255, 255}));
    const PackedColour black = screen.Palette(0);
    EXPECT_EQ(at(0, 0),
              (std::array<int, 4>{Expand6To8(black.red()), Expand6To8(black.green()), Expand6To8(black.blue()), 255}));
    const PackedColour last = screen.Palette(255);
    EXPECT_EQ(at(319, 199),
              (std::array<int, 4>{Expand6To8(last.red()), Expand6To8(last.green()), Expand6To8(last.blue()), 255}));

    // A palette load recolours pixels already drawn.
    screen.SetPaletteEntry(7, PackedColour::FromComponents(0, 0, 63));
    PaintCanvasPicture(screen, picture);
    EXPECT_EQ(at(12, 21), (std::array<int, 4>{255, 0, 0, 255}));
}

}  // namespace
}  // namespace noctivor::backends::browser
