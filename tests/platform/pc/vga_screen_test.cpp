// The in-memory VGA's shapes and palette, as the framed screen uses them.
#include "platform/pc/vga_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/pc/vga_default_palette.h"
#include "platform/services/run_end.h"

namespace noctivor::platform::pc {
namespace {

class VgaScreenTest : public ::testing::Test {
protected:
    VgaScreenTest() { screen_.EnterGraphicsMode(); }

    int Count(int attribute) const {
        int count = 0;
        for (std::uint8_t pixel : screen_.pixels()) count += pixel == attribute;
        return count;
    }
    // Every pixel for which `inside` holds has `attribute`, every other one 0.
    void ExpectExactly(int attribute, const std::function<bool(int, int)>& inside) const {
        int wrong = 0;
        for (int y = 0; y < VgaScreen::kHeight; ++y) {
            for (int x = 0; x < VgaScreen::kWidth; ++x) {
                const int want = inside(x, y) ? attribute : 0;
                if (screen_.Pixel(x, y) != want && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") holds " << int{screen_.Pixel(x, y)};
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    static std::string FailureOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const platform::services::FatalError& failure) {
            return failure.message;
        }
        return "";
    }

    VgaScreen screen_;
};

TEST_F(VgaScreenTest, ABoxReachingX320AndY200FillsTheWholeScreen) {
    screen_.FillBox(0, 0, 320, 200, 13);
    EXPECT_EQ(Count(13), 320 * 200);
}

TEST_F(VgaScreenTest, AnOutlineReachingX320AndY200ShowsOnlyItsTopAndLeftEdges) {
    screen_.DrawBox(0, 0, 320, 200, 240);
    ExpectExactly(240, [](int x, int y) { return x == 0 || y == 0; });
    screen_.EnterGraphicsMode();
    screen_.DrawBox(1, 1, 319, 199, 239);
    ExpectExactly(239, [](int x, int y) { return (x == 1 || x == 319 || y == 1 || y == 199) && x >= 1 && y >= 1; });
}

TEST_F(VgaScreenTest, AnOutlineDrawsOnlyTheEdgesAndAFillTheWholeBoxInEitherCornerOrder) {
    const auto onEdge = [](int x, int y) {
        return x >= 10 && x <= 30 && y >= 20 && y <= 40 && (x == 10 || x == 30 || y == 20 || y == 40);
    };
    const auto inBox = [](int x, int y) { return x >= 10 && x <= 30 && y >= 20 && y <= 40; };
    screen_.DrawBox(10, 20, 30, 40, 7);
    ExpectExactly(7, onEdge);
    screen_.EnterGraphicsMode();
    screen_.DrawBox(30, 40, 10, 20, 7);
    ExpectExactly(7, onEdge);
    screen_.EnterGraphicsMode();
    screen_.FillBox(10, 40, 30, 20, 7);
    ExpectExactly(7, inBox);
    screen_.EnterGraphicsMode();
    screen_.FillBox(30, 20, 10, 40, 7);
    ExpectExactly(7, inBox);
}

TEST_F(VgaScreenTest, ShapesBeyondEveryEdgeAreClippedWithoutFailing) {
    screen_.FillBox(-10, -5, 4, 2, 9);
    ExpectExactly(9, [](int x, int y) { return x <= 4 && y <= 2; });

    screen_.EnterGraphicsMode();
    screen_.DrawLine(-40, 100, 400, 100, 9);  // a row across the whole screen
    screen_.DrawLine(160, -30, 160, 230, 9);  // a column
    ExpectExactly(9, [](int x, int y) { return y == 100 || x == 160; });

    screen_.EnterGraphicsMode();
    screen_.FillBox(330, 210, 400, 300, 9);
    screen_.DrawBox(-50, -50, -1, -1, 9);
    screen_.DrawLine(320, 0, 330, 199, 9);
    EXPECT_EQ(Count(9), 0);
}

TEST_F(VgaScreenTest, ALineIncludesBothEnds) {
    screen_.DrawLine(5, 5, 15, 10, 3);
    EXPECT_EQ(Count(3), 11);
    EXPECT_EQ(screen_.Pixel(5, 5), 3);
    EXPECT_EQ(screen_.Pixel(15, 10), 3);
    screen_.DrawLine(50, 50, 50, 50, 4);
    EXPECT_EQ(Count(4), 1);
}

TEST_F(VgaScreenTest, AnAttributeBeyond255IsRefused) {
    EXPECT_EQ(FailureOf([&] { screen_.FillBox(0, 0, 1, 1, 256); }), "Illegal function call");
    EXPECT_EQ(FailureOf([&] { screen_.DrawBox(0, 0, 1, 1, -1); }), "Illegal function call");
    EXPECT_EQ(FailureOf([&] { screen_.DrawLine(0, 0, 1, 1, 300); }), "Illegal function call");
    EXPECT_EQ(FailureOf([&] { screen_.SetPaletteEntry(256, PackedColour{}); }), "Illegal function call");
    EXPECT_EQ(Count(0), 320 * 200);
}

TEST_F(VgaScreenTest, APaletteLoadRecoloursWithoutTouchingPixels) {
    screen_.FillBox(0, 0, 320, 200, 13);
    const auto pixelVersion = screen_.pixelVersion();
    const auto paletteVersion = screen_.paletteVersion();
    screen_.SetPaletteEntry(13, PackedColour::FromComponents(63, 0, 24));
    EXPECT_EQ(screen_.Palette(13), PackedColour::FromComponents(63, 0, 24));
    EXPECT_EQ(Count(13), 320 * 200);
    EXPECT_EQ(screen_.pixelVersion(), pixelVersion);
    EXPECT_GT(screen_.paletteVersion(), paletteVersion);
    // A bit outside the three 6-bit fields is refused and changes nothing.
    EXPECT_EQ(FailureOf([&] { screen_.SetPaletteEntry(13, PackedColour{64}); }), "Illegal function call");
    EXPECT_EQ(screen_.Palette(13), PackedColour::FromComponents(63, 0, 24));
}

TEST_F(VgaScreenTest, EnteringTheModeClearsPixelsTextAndPalette) {
    screen_.FillBox(0, 0, 320, 200, 200);
    screen_.SetPaletteEntry(0, PackedColour::FromComponents(1, 1, 1));
    screen_.SetPaletteEntry(240, PackedColour::FromComponents(2, 2, 2));
    screen_.MoveTextCursor(11, 10);
    screen_.WriteText("AB", false);
    screen_.EnterGraphicsMode();
    EXPECT_EQ(Count(0), 320 * 200);
    EXPECT_EQ(screen_.palette(), VgaDefaultPalette());
    EXPECT_FALSE(screen_.Cell(11, 10).isText);
    EXPECT_EQ(screen_.cursorRow(), 1);
    EXPECT_EQ(screen_.cursorColumn(), 1);
}

TEST_F(VgaScreenTest, AShapeOverTextLeavesPictureCells) {
    screen_.MoveTextCursor(14, 10);
    screen_.WriteText("*  *", false);
    ASSERT_TRUE(screen_.Cell(14, 10).isText);
    ASSERT_TRUE(screen_.Cell(14, 13).isText);
    // One pixel of a shape is enough to make the cell a picture again.
    screen_.DrawLine(72, 104, 72, 104, 5);
    EXPECT_FALSE(screen_.Cell(14, 10).isText);
    EXPECT_TRUE(screen_.Cell(14, 13).isText);
    screen_.FillBox(0, 0, 320, 200, 13);
    EXPECT_FALSE(screen_.Cell(14, 13).isText);
    EXPECT_EQ(Count(15), 0);
}

// A screen that keeps no pixels checks every call and keeps its text cells,
// cursor, palette and counters as one that keeps them; its pixels read black.
TEST(VgaScreenPixelsTest, AScreenWithoutPixelsKeepsAllElseAlike) {
    VgaScreen kept;
    VgaScreen notKept(VgaScreen::Pixels::kNotKept);
    ASSERT_TRUE(kept.keepsPixels());
    ASSERT_FALSE(notKept.keepsPixels());
    const auto script = [](VgaScreen& screen) {
        std::string failures;
        const auto failure = [&](const std::function<void()>& call) {
            try {
                call();
            } catch (const platform::services::FatalError& fatal) {
                failures += fatal.message + ";";
            }
        };
        screen.EnterGraphicsMode();
        screen.MoveTextCursor(3, 1);
        screen.WriteText("A COLUMN OF TEXT THAT A BOX WILL CROSS", false);
        screen.DrawBox(37, 10, 100, 30, 7);    // its left edge crosses row 3 in column 5 only
        screen.DrawBox(330, 220, -5, -8, 9);   // corners swapped, every edge off the screen
        screen.FillBox(-40, 190, 12, 260, 4);  // partly off the screen
        screen.DrawLine(-10, -10, 50, 40, 3);
        screen.SetPaletteEntry(200, PackedColour::FromComponents(10, 20, 30));
        failure([&] { screen.DrawBox(0, 0, 10, 10, 256); });
        failure([&] { screen.FillBox(0, 0, 10, 10, -1); });
        for (int line = 0; line < 30; ++line) screen.WriteConsoleText("ROW\n");  // scrolls
        screen.MoveTextCursor(12, 39);
        screen.WriteText("WRAPS", true);
        return failures;
    };
    const std::string keptFailures = script(kept);
    EXPECT_EQ(script(notKept), keptFailures);
    EXPECT_EQ(keptFailures, "Illegal function call;Illegal function call;");
    for (int row = 1; row <= VgaScreen::kTextRows; ++row) {
        for (int column = 1; column <= VgaScreen::kTextColumns; ++column) {
            EXPECT_EQ(notKept.Cell(row, column).isText, kept.Cell(row, column).isText) << row << "," << column;
            EXPECT_EQ(notKept.Cell(row, column).code, kept.Cell(row, column).code) << row << "," << column;
        }
    }
    EXPECT_EQ(notKept.cursorRow(), kept.cursorRow());
    EXPECT_EQ(notKept.cursorColumn(), kept.cursorColumn());
    EXPECT_EQ(notKept.palette(), kept.palette());
    EXPECT_EQ(notKept.pixelVersion(), kept.pixelVersion());
    EXPECT_EQ(notKept.paletteVersion(), kept.paletteVersion());
    int lit = 0;
    for (std::uint8_t pixel : notKept.pixels()) lit += pixel != 0;
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(notKept.Pixel(319, 199), 0);
}

TEST_F(VgaScreenTest, AnOutlinesSideMakesOnlyTheTextCellsItCrossesPictureCells) {
    screen_.MoveTextCursor(3, 1);
    screen_.WriteText("ABCDEFGH", false);
    screen_.MoveTextCursor(9, 1);
    screen_.WriteText("ABCDEFGH", false);
    // The left side in column 5 (x 32 to 39) from row 2 to row 8 (y 10 to 60).
    screen_.DrawBox(37, 10, 100, 60, 7);
    EXPECT_FALSE(screen_.Cell(3, 5).isText);
    EXPECT_TRUE(screen_.Cell(3, 4).isText);
    EXPECT_TRUE(screen_.Cell(3, 6).isText);
    EXPECT_TRUE(screen_.Cell(9, 5).isText);
    EXPECT_EQ(screen_.Pixel(37, 60), 7);
    EXPECT_EQ(screen_.Pixel(37, 61), 0);
}

}  // namespace
}  // namespace noctivor::platform::pc
