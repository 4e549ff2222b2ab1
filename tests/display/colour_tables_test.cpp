// FamilyColour, PermutationTable and what BuildTables leaves in the tables and the palette.
#include "display/colour_tables.h"

#include "display_fixture.h"
#include "platform/pc/vga_default_palette.h"

namespace noctivor::testing {
namespace {

struct Components {
    int blue, green, red;
};

void ExpectComponents(PackedColour colour, Components want, const std::string& what) {
    EXPECT_EQ(colour.blue(), want.blue) << what;
    EXPECT_EQ(colour.green(), want.green) << what;
    EXPECT_EQ(colour.red(), want.red) << what;
}

TEST(FamilyColour, PutsTheLevelIntoTheFamilysPrimariesOnly) {
    const struct {
        int family;
        Components want;
    } cases[] = {
        {1, {37, 37, 0}}, {2, {0, 37, 37}}, {3, {0, 0, 37}},   {4, {37, 0, 37}},
        {5, {37, 0, 0}},  {6, {0, 37, 0}},  {7, {37, 37, 37}},
    };
    for (const auto& c : cases) {
        PackedColour colour{-1};
        display::FamilyColour(Int16(static_cast<std::int16_t>(c.family)), 37, colour);
        ExpectComponents(colour, c.want, "family " + std::to_string(c.family));
    }
}

TEST(FamilyColour, PacksBlueGreenRedAsTheTablesStoreThem) {
    PackedColour colour;
    display::FamilyColour(3, 63, colour);
    EXPECT_EQ(colour.value, 63);
    display::FamilyColour(1, 10, colour);
    EXPECT_EQ(colour.value, 65536 * 10 + 256 * 10);
    display::FamilyColour(7, 63, colour);
    EXPECT_EQ(colour.value, 65536 * 63 + 256 * 63 + 63);
    display::FamilyColour(5, 0, colour);
    EXPECT_EQ(colour.value, 0);
}

TEST(FillPermutationTable, TakesTheSettingsDigitsRowByRow) {
    // The shipped text with its first row moved to the end: still a valid
    // setting, and a table read from the shipped one instead would not match it.
    const std::string shipped = DefaultPermutation().text();
    const std::string moved = shipped.substr(7) + shipped.substr(0, 7);
    std::string problem;
    const auto text = PermutationText::Parse(moved, problem);
    ASSERT_TRUE(text) << problem;

    display::PermutationTableType table{};
    display::FillPermutationTable(*text, table);
    for (int row = 1; row <= 35; ++row) {
        for (int column = 1; column <= 7; ++column) {
            EXPECT_EQ(table[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].value(),
                      moved[static_cast<std::size_t>(7 * (row - 1) + column - 1)] - '0')
                << "row " << row << " column " << column;
        }
    }
    // Row 1 is the first seven digits, row 35 the digits at positions 239-245.
    EXPECT_EQ(table[1][1].value(), moved[0] - '0');
    EXPECT_EQ(table[35][7].value(), moved[244] - '0');
}

using BuildTablesTest = DisplayTest;

TEST_F(BuildTablesTest, EntersTheModeFirstAndLoadsOnlyTheLevelRowsInTheirOrder) {
    // Leave traces of an earlier picture that entering the mode must clear.
    screen_.FillBox(0, 0, 319, 199, 77);
    screen_.SetPaletteEntry(13, PackedColour::FromComponents(1, 2, 3));
    screen_.SetPaletteEntry(120, PackedColour::FromComponents(4, 5, 6));
    screen_.log.clear();

    display_.BuildTables();

    std::vector<std::string> want{"mode"};
    for (int row = 5; row <= 9; ++row) {
        for (int family = 7; family >= 1; --family) want.push_back("palette " + std::to_string(10 * row + family));
    }
    EXPECT_EQ(screen_.log, want);
    EXPECT_TRUE(screen_.inGraphicsMode());
    for (std::uint8_t pixel : screen_.pixels()) ASSERT_EQ(pixel, 0);
}

TEST_F(BuildTablesTest, FillsTheLevelRowsAndTheRamps) {
    display_.BuildTables();
    const auto& table = display_.PaletteTable();
    const int levels[] = {12, 24, 36, 48, 63};  // the fifth row is 63, not 60
    for (int row = 5; row <= 9; ++row) {
        for (int family = 1; family <= 7; ++family) {
            EXPECT_EQ(table[static_cast<std::size_t>(10 * row + family)], Expected(family, levels[row - 5]))
                << "entry " << 10 * row + family;
        }
    }
    for (int family = 1; family <= 7; ++family) {
        for (int shade = 1; shade <= 20; ++shade) {
            EXPECT_EQ(table[static_cast<std::size_t>(BlockEntry(family, shade))], Expected(family, 23 + 2 * shade))
                << "entry " << BlockEntry(family, shade);
        }
    }

    // The same values written out by hand, so a fault shared by the loops above
    // and the code under test still shows.
    const struct {
        int entry;
        Components want;
    } cases[] = {
        {51, {12, 12, 0}},  {57, {12, 12, 12}}, {63, {0, 0, 24}},   {75, {36, 0, 0}},
        {84, {48, 0, 48}},  {91, {63, 63, 0}},  {97, {63, 63, 63}}, {101, {25, 25, 0}},
        {120, {63, 63, 0}}, {121, {0, 25, 25}}, {150, {0, 0, 43}},  {240, {63, 63, 63}},
    };
    for (const auto& c : cases) {
        ExpectComponents(table[static_cast<std::size_t>(c.entry)], c.want, "entry " + std::to_string(c.entry));
    }
}

TEST_F(BuildTablesTest, LeavesEveryPaletteEntryButTheLevelRowsAtItsDefault) {
    display_.BuildTables();
    const auto& defaults = platform::pc::VgaDefaultPalette();
    for (int entry = 0; entry < 256; ++entry) {
        const bool levelRow = entry >= 51 && entry <= 97 && entry % 10 >= 1 && entry % 10 <= 7;
        const PackedColour want = levelRow ? display_.PaletteTable()[static_cast<std::size_t>(entry)]
                                           : defaults[static_cast<std::size_t>(entry)];
        EXPECT_EQ(screen_.Palette(entry), want) << "entry " << entry;
    }
    // The three the screen shows before the first painting: black, magenta, white.
    ExpectComponents(screen_.Palette(0), {0, 0, 0}, "entry 0");
    ExpectComponents(screen_.Palette(13), {63, 21, 63}, "entry 13");
    ExpectComponents(screen_.Palette(15), {63, 63, 63}, "entry 15");
}

TEST_F(BuildTablesTest, ReadsThePermutationTableFromTheSetting) {
    display_.BuildTables();
    for (int row = 1; row <= 35; ++row) {
        for (int column = 1; column <= 7; ++column) {
            EXPECT_EQ(
                display_.PermutationTable()[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].value(),
                Column(row, column));
        }
    }
}

}  // namespace
}  // namespace noctivor::testing
