#include "backends/terminal/cells/cell_layout.h"

#include <gtest/gtest.h>

namespace noctivor::backends::terminal::cells {
namespace {

struct LayoutCase {
    int columns, rows;
    int left, top, width, height;
    bool showsText, noted;
};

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
    ::testing::Values(LayoutCase{80, 24, 9, 0, 61, 23, true, true}, LayoutCase{160, 50, 13, 0, 133, 50, true, false},
                      LayoutCase{40, 25, 0, 5, 40, 15, true, false}, LayoutCase{200, 40, 46, 0, 107, 40, true, false},
                      LayoutCase{30, 10, 3, 0, 24, 9, false, true}, LayoutCase{1, 1, 0, 0, 1, 1, false, false}));

TEST(CellLayoutTest, TheNoteSaysPlainlyWhatIsShort) {
    const CellLayout layout = LayOutCells(80, 24);
    EXPECT_EQ(layout.note, "This terminal is one row short of 40 x 25: some text rows share a row");
    EXPECT_EQ(layout.noteRow, 23);
    EXPECT_EQ(LayOutCells(80, 20).note, "This terminal is 5 rows short of 40 x 25: some text rows share a row");
    EXPECT_EQ(LayOutCells(39, 60).note, "This terminal is one column short of 40") << "cut to the terminal's width";
    EXPECT_EQ(LayOutCells(78, 10).note, "This terminal is 15 rows short of 40 x 25: the text is drawn in the picture")
        << "10 rows leave a picture narrower than the text";
    EXPECT_EQ(LayOutCells(38, 23).note, "This terminal is 2 columns and 2 rows ") << "cut to the terminal's width";
    EXPECT_EQ(LayOutCells(20, 10).note.size(), 20u) << "cut to the terminal's width";
}

}  // namespace
}  // namespace noctivor::backends::terminal::cells
