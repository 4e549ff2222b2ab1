#include "backends/terminal/cells/cell_layout.h"

#include <gtest/gtest.h>

namespace noctivor::backends::terminal::cells {
namespace {

struct LayoutCase {
    int columns, rows;
    int left, top, width, height;
    bool showsText, noted;
};
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.columns << "x" << c.rows; }

class CellLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CellLayoutTest, FitsTheLargest4To3PictureCentred) {
    const LayoutCase& c = GetParam();
    const CellLayout layout = LayOutCells(c.columns, c.rows);
    EXPECT_EQ(layout.left, c.left);
    EXPECT_EQ(layout.top, c.top);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    EXPECT_EQ(layout.showsText, c.showsText);
    EXPECT_EQ(!layout.note.empty(), c.noted) << layout.note;
    EXPECT_LE(layout.left + layout.width, c.columns);
    EXPECT_LE(layout.top + layout.height, c.rows - (c.noted ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CellLayoutTest,
    ::testing::Values(LayoutCase{80, 24, 8, 0, 64, 24, true, false}, LayoutCase{160, 50, 13, 0, 133, 50, true, false},
                      LayoutCase{40, 25, 0, 5, 40, 15, true, false}, LayoutCase{200, 40, 46, 0, 107, 40, true, false},
                      // Too short for a 4:3 picture 40 cells wide: squeezed in height, each text column a cell.
                      LayoutCase{40, 12, 0, 0, 40, 12, true, false}, LayoutCase{80, 8, 20, 0, 40, 8, true, false},
                      LayoutCase{30, 10, 0, 0, 30, 10, true, false},
                      // Narrower than the prompts: the text stays in the picture, and the last row says why.
                      LayoutCase{20, 10, 0, 0, 20, 8, false, true}, LayoutCase{1, 1, 0, 0, 1, 1, false, false}));

TEST(CellLayoutTest, OnlyATerminalTooNarrowForThePromptsHasANote) {
    const CellLayout layout = LayOutCells(21, 30);
    EXPECT_EQ(layout.note, "Text needs 22 columns");
    EXPECT_EQ(layout.noteRow, 29);
    EXPECT_EQ(LayOutCells(12, 5).note, "Text needs 2") << "cut to the terminal's width";
    for (const auto& [columns, rows] : {std::pair{22, 3}, {40, 12}, {80, 24}, {39, 60}, {80, 2}})
        EXPECT_EQ(LayOutCells(columns, rows).note, "") << columns << " x " << rows;
}

}  // namespace
}  // namespace noctivor::backends::terminal::cells
