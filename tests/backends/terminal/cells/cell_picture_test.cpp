// The VGA as terminal cells: half blocks averaged from the pixels they cover,
// text as characters where it stands.
#include "backends/terminal/cells/cell_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace noctivor::backends::terminal::cells {
namespace {

std::uint32_t Rgb(int red, int green, int blue) { return static_cast<std::uint32_t>(red << 16 | green << 8 | blue); }

// A layout with a chosen picture size, for exact sampling.
CellLayout Layout(int width, int height, bool showsText) {
    CellLayout layout;
    layout.columns = width;
    layout.rows = height;
    layout.width = width;
    layout.height = height;
    layout.showsText = showsText;
    return layout;
}

class CellPictureTest : public ::testing::Test {
protected:
    CellPictureTest() {
        screen_.EnterGraphicsMode();
        screen_.SetPaletteEntry(1, PackedColour::FromComponents(0, 0, 63));  // red
        screen_.SetPaletteEntry(2, PackedColour::FromComponents(63, 0, 0));  // blue
        screen_.SetPaletteEntry(0, PackedColour::FromComponents(0, 21, 0));  // the panel
        screen_.SetPaletteEntry(15, PackedColour::FromComponents(63, 63, 63));
    }
    std::string RowText(const std::vector<TerminalCell>& cells, const CellLayout& layout, int row) {
        std::string text;
        for (int column = 0; column < layout.width; ++column) {
            const TerminalCell& cell = cells[static_cast<std::size_t>(row * layout.width + column)];
            text += cell.glyph == TerminalCell::kPicture ? ' ' : static_cast<char>(cell.glyph);
        }
        return text;
    }
    platform::pc::VgaScreen screen_;
};

TEST_F(CellPictureTest, OneCellPerTwoPixelsTakesUpperAndLowerPixel) {
    screen_.FillBox(0, 0, 319, 0, 1);  // row 0 red, row 1 stays attribute 0
    screen_.FillBox(5, 1, 5, 1, 2);    // one blue pixel below
    const auto cells = PaintCells(screen_, Layout(320, 100, false), ColourMode::kTrueColour);
    EXPECT_EQ(cells[0], (TerminalCell{TerminalCell::kPicture, Rgb(255, 0, 0), Rgb(0, 85, 0)}));
    EXPECT_EQ(cells[5], (TerminalCell{TerminalCell::kPicture, Rgb(255, 0, 0), Rgb(0, 0, 255)}));
    EXPECT_EQ(cells[320], (TerminalCell{TerminalCell::kPicture, Rgb(0, 85, 0), Rgb(0, 85, 0)}));
}

TEST_F(CellPictureTest, HalfCellsAverageThePixelsTheyCover) {
    // At 160 x 50 each half cell covers 2 x 2 pixels: here one red, three blue.
    screen_.FillBox(0, 0, 1, 1, 2);
    screen_.FillBox(0, 0, 0, 0, 1);
    const auto cells = PaintCells(screen_, Layout(160, 50, false), ColourMode::kTrueColour);
    EXPECT_EQ(cells[0].upper, Rgb(64, 0, 191));  // (255 + 3 * 0) / 4, (0 + 3 * 255) / 4, rounded
}

TEST_F(CellPictureTest, EveryHalfCellIsTheRoundedMeanOfItsPixelsAtAnySize) {
    // Bright colours at random in every pixel, against a plain mean over each
    // half cell's pixels; one cell for the whole screen sums 32000 pixels a half.
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (int entry = 0; entry < 256; ++entry) {
        screen_.SetPaletteEntry(
            entry, PackedColour::FromComponents(static_cast<int>(next() % 64), static_cast<int>(next() % 64), 63));
    }
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) screen_.FillBox(x, y, x, y, static_cast<int>(next() % 256));
    }
    for (const auto& [width, height] : {std::pair{1, 1}, {7, 3}, {61, 23}, {133, 50}, {320, 100}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const CellLayout layout = Layout(width, height, false);
        const auto cells = PaintCells(screen_, layout, ColourMode::kTrueColour);
        int wrong = 0;
        for (int half = 0; half < 2 * height; ++half) {
            for (int column = 0; column < width; ++column) {
                long sum[3] = {0, 0, 0}, count = 0;
                for (int y = half * 200 / (2 * height); y < (half + 1) * 200 / (2 * height); ++y) {
                    for (int x = column * 320 / width; x < (column + 1) * 320 / width; ++x) {
                        const PackedColour colour = screen_.Palette(screen_.Pixel(x, y));
                        sum[0] += Expand6To8(colour.red());
                        sum[1] += Expand6To8(colour.green());
                        sum[2] += Expand6To8(colour.blue());
                        ++count;
                    }
                }
                const auto mean = [&](int i) { return static_cast<int>((sum[i] + count / 2) / count); };
                const TerminalCell& cell = cells[static_cast<std::size_t>(half / 2 * width + column)];
                if ((half % 2 == 0 ? cell.upper : cell.lower) != Rgb(mean(0), mean(1), mean(2))) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "half cells whose colour is not the mean of their pixels";
    }
}

TEST_F(CellPictureTest, RunsOfLikeLinesAndTextAverageAsEveryPixelWould) {
    // As the frame's screen is: runs of like lines (the panel's, of any
    // length), and text whose cells count as the panel; every half cell off
    // the rows the text stands on is the mean of its pixels so counted.
    std::uint32_t seed = 777;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (int entry = 0; entry < 256; ++entry) {
        screen_.SetPaletteEntry(
            entry, PackedColour::FromComponents(static_cast<int>(next() % 64), static_cast<int>(next() % 64), 63));
    }
    for (int y = 0; y < 200;) {
        const int run = 1 + static_cast<int>(next() % 12);
        std::vector<int> line(320);
        for (int& attribute : line) attribute = static_cast<int>(next() % 256);
        for (int row = y; row < std::min(y + run, 200); ++row) {
            for (int x = 0; x < 320; ++x) screen_.FillBox(x, row, x, row, line[static_cast<std::size_t>(x)]);
        }
        y += run;
    }
    for (const int textRow : {3, 11, 14, 24}) {
        screen_.MoveTextCursor(textRow, 10);
        screen_.WriteText("AB CD", false);
    }
    for (const auto& [width, height] : {std::pair{20, 12}, {61, 23}, {80, 24}, {133, 50}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const CellLayout layout = Layout(width, height, true);
        const auto cells = PaintCells(screen_, layout, ColourMode::kTrueColour);
        std::vector<bool> textRows(static_cast<std::size_t>(height));
        for (const int textRow : {3, 11, 14, 24}) {
            textRows[static_cast<std::size_t>((textRow - 0.5) * height / 25)] = true;
        }
        int wrong = 0, checked = 0;
        for (int half = 0; half < 2 * height; ++half) {
            if (textRows[static_cast<std::size_t>(half / 2)]) continue;
            for (int column = 0; column < width; ++column) {
                long sum[3] = {0, 0, 0}, count = 0;
                for (int y = half * 200 / (2 * height); y < (half + 1) * 200 / (2 * height); ++y) {
                    for (int x = column * 320 / width; x < (column + 1) * 320 / width; ++x) {
                        const auto& cell = screen_.Cell(y / 8 + 1, x / 8 + 1);
                        const bool character = cell.isText && cell.code >= 32 && cell.code <= 126;
                        const PackedColour colour = screen_.Palette(character ? 0 : screen_.Pixel(x, y));
                        sum[0] += Expand6To8(colour.red());
                        sum[1] += Expand6To8(colour.green());
                        sum[2] += Expand6To8(colour.blue());
                        ++count;
                    }
                }
                const auto mean = [&](int i) { return static_cast<int>((sum[i] + count / 2) / count); };
                const TerminalCell& cell = cells[static_cast<std::size_t>(half / 2 * width + column)];
                if ((half % 2 == 0 ? cell.upper : cell.lower) != Rgb(mean(0), mean(1), mean(2))) ++wrong;
                ++checked;
            }
        }
        EXPECT_GT(checked, 0);
        EXPECT_EQ(wrong, 0) << "half cells whose colour is not the mean of their pixels";
    }
}

TEST_F(CellPictureTest, TextStandsAsCharactersAndIsLeftOutOfTheAverage) {
    screen_.FillBox(0, 0, 319, 199, 1);
    screen_.FillBox(40, 64, 279, 135, 0);  // the panel the prompt stands on
    screen_.MoveTextCursor(11, 10);
    screen_.WriteText("ENTER CURRENT PASSWORD", true);
    const CellLayout layout = LayOutCells(80, 24);
    const auto cells = PaintCells(screen_, layout, ColourMode::kTrueColour);
    const int row = static_cast<int>((11 - 0.5) * layout.height / 25);
    const std::string text = RowText(cells, layout, row);
    const auto at = text.find("ENTER CURRENT PASSWORD");
    ASSERT_NE(at, std::string::npos) << text;
    // Centred where the text stands on the PC's screen: columns 10 to 31 of 40.
    EXPECT_NEAR(at + 11.0, 20.5 * layout.width / 40.0, 1.0);
    const TerminalCell& letter = cells[static_cast<std::size_t>(row * layout.width) + at];
    EXPECT_EQ(letter, (TerminalCell{'E', Rgb(255, 255, 255), Rgb(0, 85, 0)}));
    // The text's area is wider than its 22 characters at this size; the cells
    // beside them are the text background, not grey smudges of the glyphs.
    const TerminalCell panel{TerminalCell::kPicture, Rgb(0, 85, 0), Rgb(0, 85, 0)};
    EXPECT_EQ(cells[static_cast<std::size_t>(row * layout.width) + at - 1], panel);
    EXPECT_EQ(cells[static_cast<std::size_t>(row * layout.width) + at + 22], panel);
    const TerminalCell& blank = cells[static_cast<std::size_t>(row * layout.width) + at + 5];
    EXPECT_EQ(blank, panel) << "a blank of the text is a plain background cell";
}

TEST_F(CellPictureTest, ANarrowTerminalAveragesTheGlyphsInstead) {
    screen_.MoveTextCursor(1, 1);
    screen_.WriteText(std::string(40, '#'), false);
    const CellLayout layout = LayOutCells(20, 20);
    ASSERT_FALSE(layout.showsText);
    const auto cells = PaintCells(screen_, layout, ColourMode::kTrueColour);
    EXPECT_EQ(RowText(cells, layout, 0).find('#'), std::string::npos);
    EXPECT_NE(cells[0].upper, Rgb(0, 85, 0)) << "the glyphs' pixels lighten the cell";
}

// However few rows the terminal has, each row of text keeps a row of its own,
// in order, as long as there are rows enough; the empty rows give way.
TEST_F(CellPictureTest, EveryRowOfTextKeepsARowOfItsOwnInAShortTerminal) {
    struct Case {
        int columns, rows;
        std::vector<std::pair<int, std::string>> lines;  // text row and what stands there
    };
    const std::string prompt = "ENTER CURRENT PASSWORD", slots = "*  *  _  _  _  _  _  _";
    const std::string report = "File not found in module NOCTIVOR at add", hit = "Hit any key to return to system";
    const Case cases[] = {
        {40, 12, {{11, prompt}, {14, slots}}},
        {80, 8, {{11, prompt}, {14, slots}}},
        {30, 2, {{11, prompt}, {14, slots}}},
        // The fatal report's rows, one after the other, under the prompts.
        {40, 12, {{11, prompt}, {14, slots}, {15, report}, {16, "ress 1F3A:0120"}, {18, hit}}},
        {40, 5, {{11, prompt}, {14, slots}, {15, report}, {16, "ress 1F3A:0120"}, {18, hit}}},
        // Rows at the very ends of the grid, pressed against the picture's edges.
        {40, 3, {{1, "TOP"}, {24, "NEXT TO LAST"}, {25, "THE END"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) + ", " +
                     std::to_string(c.lines.size()) + " rows of text");
        screen_.EnterGraphicsMode();
        for (const auto& [row, text] : c.lines) {
            screen_.MoveTextCursor(row, 1);
            screen_.WriteText(text, false);
        }
        const CellLayout layout = LayOutCells(c.columns, c.rows);
        ASSERT_TRUE(layout.showsText);
        const auto cells = PaintCells(screen_, layout, ColourMode::kTrueColour);
        int previous = -1;
        for (const auto& [row, text] : c.lines) {
            int found = -1;
            for (int cellRow = 0; cellRow < layout.height && found < 0; ++cellRow)
                if (RowText(cells, layout, cellRow).find(text) != std::string::npos) found = cellRow;
            EXPECT_GT(found, previous) << "\"" << text << "\" is not on a row of its own below the one before";
            previous = found;
        }
    }
}

TEST_F(CellPictureTest, TextWiderThanThePictureShowsItsStart) {
    screen_.MoveTextCursor(18, 1);
    screen_.WriteText("Hit any key to return to system", false);
    const CellLayout layout = LayOutCells(25, 30);
    ASSERT_EQ(layout.width, 25);
    const auto cells = PaintCells(screen_, layout, ColourMode::kTrueColour);
    bool found = false;
    for (int row = 0; row < layout.height; ++row)
        found = found || RowText(cells, layout, row) == "Hit any key to return to ";
    EXPECT_TRUE(found);
}

// More rows of text than the terminal has: some share a row, and nothing is
// written outside the picture.
TEST_F(CellPictureTest, RowsOfTextBeyondTheTerminalsShareRows) {
    for (int row = 1; row <= 25; ++row) {
        screen_.MoveTextCursor(row, 1);
        screen_.WriteText(std::string(static_cast<std::size_t>(row % 7 + 1), 'A'), false);
    }
    const CellLayout layout = LayOutCells(40, 6);
    const auto cells = PaintCells(screen_, layout, ColourMode::kTrueColour);
    EXPECT_EQ(cells.size(), static_cast<std::size_t>(layout.width * layout.height));
    for (int row = 0; row < layout.height; ++row)
        EXPECT_NE(RowText(cells, layout, row).find('A'), std::string::npos) << "cell row " << row;
}

TEST(NearestPaletteIndexTest, PicksTheCubeOrTheGreyRamp) {
    EXPECT_EQ(NearestPaletteIndex(0, 0, 0), 16);
    EXPECT_EQ(NearestPaletteIndex(255, 255, 255), 231);
    EXPECT_EQ(NearestPaletteIndex(255, 0, 0), 196);
    EXPECT_EQ(NearestPaletteIndex(0, 95, 135), 16 + 6 * 1 + 2);
    EXPECT_EQ(NearestPaletteIndex(128, 128, 128), 244);  // grey 128 is nearer than cube 135
    EXPECT_EQ(NearestPaletteIndex(8, 8, 8), 232);
}

}  // namespace
}  // namespace noctivor::backends::terminal::cells
