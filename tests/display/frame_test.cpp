// DrawFrame, PaintBackdrop and DrawShape: the finished framed screen, pixel by pixel.
#include "display_fixture.h"
#include "platform/pc/vga_default_palette.h"

namespace noctivor::testing {
namespace {

class FrameTest : public DisplayTest {
protected:
    // The start of a run: the tables, one arrangement, then the first painting.
    void FirstPainting(int firstRow, int frameRow, int backdrop, int family) {
        display_.BuildTables();
        NextRow(firstRow);
        display_.ArrangeRamps();
        PaintAgain(frameRow, backdrop, family);
    }
    void PaintAgain(int row, int backdrop, int family) {
        NextRow(row);
        NextBackdrop(backdrop);
        NextFamily(family);
        display_.DrawFrame();
    }
    // A prompt and an echo written on the panel, as the dialogue does.
    void WritePromptAndStars() {
        screen_.MoveTextCursor(11, 10);
        screen_.WriteText("ENTER CURRENT PASSWORD", true);
        screen_.MoveTextCursor(14, 10);
        screen_.WriteText("*  *  *  _  _  _  _  _", true);
    }
    void ExpectFinishedFrame() {
        int wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (screen_.Pixel(x, y) != FrameAttribute(x, y) && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") holds " << int{screen_.Pixel(x, y)} << ", not "
                                  << FrameAttribute(x, y);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
};

TEST_F(FrameTest, EveryPixelLiesOnItsOutlineOrThePanel) {
    FirstPainting(3, 11, 64, 2);
    ExpectFinishedFrame();
    for (std::uint8_t pixel : screen_.pixels()) ASSERT_NE(pixel, 13) << "a backdrop pixel survived";
}

TEST_F(FrameTest, TheCornersEdgesAndPanelBordersHoldTheirAttributes) {
    FirstPainting(3, 11, 64, 2);
    const struct {
        int x, y, attribute;
    } cases[] = {
        {0, 0, 240},     {319, 0, 240},   {0, 199, 240},   {319, 100, 239}, {160, 199, 239},
        {319, 199, 239}, {57, 100, 183},  {58, 100, 0},    {262, 100, 0},   {160, 58, 0},
        {160, 142, 0},   {263, 100, 183}, {160, 143, 183}, {0, 100, 240},   {20, 100, 220},
        {40, 100, 200},  {58, 58, 0},     {262, 142, 0},   {57, 57, 183},   {263, 143, 183},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(screen_.Pixel(c.x, c.y), c.attribute) << "pixel (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(FrameTest, PaintsInTheOrderOfArrangementBackdropOutlinesPanelColoursPanel) {
    display_.BuildTables();
    NextRow(3);
    display_.ArrangeRamps();
    screen_.log.clear();
    PaintAgain(11, 64, 2);

    std::vector<std::string> want;
    for (int entry = 101; entry <= 240; ++entry) want.push_back("palette " + std::to_string(entry));
    want.push_back(LoggingScreen::Shape("fill", 0, 0, 320, 200, 13));
    want.push_back("palette 13");
    for (int i = 0; i <= 57; ++i) want.push_back(LoggingScreen::Shape("box", i, i, 320 - i, 200 - i, 240 - i));
    want.push_back("palette 0");
    want.push_back("palette 15");
    want.push_back(LoggingScreen::Shape("fill", 58, 58, 262, 142, 0));
    EXPECT_EQ(screen_.log, want);
}

TEST_F(FrameTest, TheBackdropShowsFirstInTheColourEntry13HadBefore) {
    FirstPainting(3, 11, 64, 2);
    PaintAgain(20, 73, 5);
    ASSERT_EQ(screen_.backdropColourAtFill.size(), 4u);  // each painting: backdrop, then panel
    EXPECT_EQ(screen_.backdropColourAtFill[0], platform::pc::VgaDefaultPalette()[13]);
    EXPECT_EQ(screen_.backdropColourAtFill[2], Expected(4, 24)) << "the first painting's backdrop";
    EXPECT_EQ(screen_.Palette(13), Expected(3, 36));
    EXPECT_EQ(display_.PreviousBackdrop().value(), 73);
}

TEST_F(FrameTest, PanelAndTextTakeOneFamilyAtLevels20And63) {
    for (int family = 1; family <= 7; ++family) {
        // The backdrop alternates, since the same entry twice would be drawn again.
        FirstPainting(3, 11, family % 2 == 0 ? 64 : 75, family);
        EXPECT_EQ(screen_.Palette(0), Expected(family, 20)) << "family " << family;
        EXPECT_EQ(screen_.Palette(15), Expected(family, 63)) << "family " << family;
    }
}

TEST_F(FrameTest, PanelColoursAreLoadedOnceTheOutlinesStandAndNoPixelShowsThem) {
    FirstPainting(3, 11, 64, 2);
    WritePromptAndStars();
    screen_.screenAtPanelColourLoad.clear();
    PaintAgain(20, 73, 6);

    ASSERT_EQ(screen_.screenAtPanelColourLoad.size(), 2u);
    for (const auto& pixels : screen_.screenAtPanelColourLoad) {
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int want = FrameAttribute(x, y) == 0 ? 13 : FrameAttribute(x, y);
                ASSERT_EQ(pixels[static_cast<std::size_t>(y * 320 + x)], want) << "pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(FrameTest, TheOutlinesShowThreeBandsOfTheArrangementBrightestOutside) {
    FirstPainting(3, 11, 64, 2);
    // After rows 3 then 11, palette block k shows family 3(11(k)).
    const auto family = [](int block) { return Column(3, Column(11, block)); };
    const struct {
        int x, y, block, level;
    } cases[] = {
        {0, 100, 7, 63},   {19, 100, 7, 25},  {20, 100, 6, 63},  {39, 100, 6, 25},  {40, 100, 5, 63}, {57, 100, 5, 29},
        {319, 100, 7, 61}, {160, 199, 7, 61}, {300, 100, 6, 63}, {280, 100, 5, 63}, {100, 0, 7, 63},  {263, 100, 5, 29},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(screen_.Palette(screen_.Pixel(c.x, c.y)), Expected(family(c.block), c.level))
            << "pixel (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(FrameTest, ASecondPaintingWipesThePromptAndItsEcho) {
    FirstPainting(3, 11, 64, 2);
    WritePromptAndStars();
    ASSERT_TRUE(screen_.Cell(11, 10).isText);
    const auto firstColours = screen_.palette();

    PaintAgain(20, 73, 2);
    ExpectFinishedFrame();
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 40; ++column) {
            EXPECT_FALSE(screen_.Cell(row, column).isText) << "row " << row << " column " << column;
        }
    }
    // New colours behind the same attributes: the arrangement moved on from row 11.
    EXPECT_EQ(display_.PreviousRow().value(), 20);
    bool moved = false;
    for (int entry = 183; entry <= 240; ++entry) moved |= screen_.Palette(entry) != firstColours[entry];
    EXPECT_TRUE(moved);
}

TEST_F(FrameTest, DrawShapeDrawsALineAnOutlineOrAFilledBox) {
    enum Expect { kLine, kOutline, kFilled };
    const struct {
        int kind;
        Expect shape;
    } cases[] = {{1, kLine}, {2, kOutline}, {0, kFilled}, {3, kFilled}, {99, kFilled}, {-1, kFilled}, {32767, kFilled}};
    for (const auto& c : cases) {
        screen_.EnterGraphicsMode();
        // Corners given far one first: every kind takes them in either order.
        display_.DrawShape(30, 25, 10, 15, 42, Int16(static_cast<std::int16_t>(c.kind)));
        int drawn = 0;
        for (std::uint8_t pixel : screen_.pixels()) drawn += pixel == 42;
        const char* what = c.shape == kLine ? "line" : c.shape == kOutline ? "outline" : "filled box";
        switch (c.shape) {
            case kLine:
                EXPECT_EQ(drawn, 21) << "kind " << c.kind << " draws a " << what;
                EXPECT_EQ(screen_.Pixel(10, 15), 42);
                EXPECT_EQ(screen_.Pixel(30, 25), 42);
                EXPECT_EQ(screen_.Pixel(10, 25), 0);
                break;
            case kOutline:
                EXPECT_EQ(drawn, 2 * 21 + 2 * 9) << "kind " << c.kind << " draws an " << what;
                EXPECT_EQ(screen_.Pixel(10, 25), 42);
                EXPECT_EQ(screen_.Pixel(20, 20), 0);
                break;
            case kFilled:
                EXPECT_EQ(drawn, 21 * 11) << "kind " << c.kind << " draws a " << what;
                break;
        }
    }
}

}  // namespace
}  // namespace noctivor::testing
