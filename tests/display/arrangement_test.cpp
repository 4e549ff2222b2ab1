// ArrangeRamps and PickBackdropColour over the in-memory VGA.
#include <set>

#include "display_fixture.h"

namespace noctivor::testing {
namespace {

class ArrangementTest : public DisplayTest {
protected:
    ArrangementTest() { display_.BuildTables(); }
};

TEST_F(ArrangementTest, ReseedsFromTheClocksWholeSecondsBeforeDrawing) {
    const double readings[] = {0.0, 0.99, 3661.5, 43200.0, 86399.99};
    std::vector<int> drawsBefore;
    for (double reading : readings) {
        clock_.seconds = reading;
        drawsBefore.push_back(random_.draws);
        display_.ArrangeRamps();
    }
    EXPECT_EQ(random_.seeds, (std::vector<std::int32_t>{0, 0, 3661, 43200, 86399}));
    // Each re-seed comes before the arrangement's own draws.
    EXPECT_EQ(random_.drawsAtReseed, drawsBefore);
}

TEST_F(ArrangementTest, TheFirstArrangementTakesAnyRow) {
    for (int row = 1; row <= 35; ++row) {
        SeedOrderRandom random;
        random.script.push_back(ScriptedRandom::For(row, 35, 1));
        display::FrameDisplay display(screen_, clock_, random, DefaultPermutation());
        display.BuildTables();
        display.ArrangeRamps();
        EXPECT_EQ(display.PreviousRow().value(), row);
        EXPECT_EQ(random.draws, 1) << "row " << row;
    }
}

TEST_F(ArrangementTest, NeverTakesThePreviousRowButLetsItComeBackLater) {
    NextRow(35);
    display_.ArrangeRamps();
    EXPECT_EQ(display_.PreviousRow().value(), 35);

    NextRow(35);
    NextRow(35);
    NextRow(1);
    display_.ArrangeRamps();
    EXPECT_EQ(display_.PreviousRow().value(), 1);
    EXPECT_EQ(random_.draws, 4) << "both repeats of row 35 were drawn again";

    NextRow(35);
    display_.ArrangeRamps();
    EXPECT_EQ(display_.PreviousRow().value(), 35) << "a row comes back after one other";
    EXPECT_EQ(random_.draws, 5);
}

TEST_F(ArrangementTest, LaysTheRampsInTheRowsOrderLoadingEntries101To240Ascending) {
    const auto before = screen_.palette();
    screen_.log.clear();
    NextRow(7);
    display_.ArrangeRamps();

    std::vector<std::string> want;
    for (int entry = 101; entry <= 240; ++entry) want.push_back("palette " + std::to_string(entry));
    EXPECT_EQ(screen_.log, want);

    for (int block = 1; block <= 7; ++block) {
        EXPECT_EQ(FamilyInBlock(screen_.palette(), block), Column(7, block)) << "block " << block;
    }
    for (int entry = 0; entry < 256; ++entry) {
        const std::size_t at = static_cast<std::size_t>(entry);
        if (entry >= 101 && entry <= 240) {
            EXPECT_EQ(screen_.Palette(entry), display_.PaletteTable()[at]) << "entry " << entry;
        } else {
            EXPECT_EQ(screen_.Palette(entry), before[at]) << "entry " << entry << " is not the arrangement's";
        }
    }
}

TEST_F(ArrangementTest, EachArrangementPermutesTheOneBefore) {
    // Rows chosen so that the composed order differs from each row alone.
    const int r = 2, s = 9, t = 30;
    bool differs = false;
    for (int k = 1; k <= 7; ++k) differs |= Column(r, Column(s, k)) != Column(s, k);
    ASSERT_TRUE(differs);

    NextRow(r);
    display_.ArrangeRamps();
    NextRow(s);
    display_.ArrangeRamps();
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(FamilyInBlock(screen_.palette(), k), Column(r, Column(s, k))) << "block " << k;
        EXPECT_EQ(FamilyInBlock(display_.PaletteTable(), k), Column(r, Column(s, k))) << "table block " << k;
    }

    NextRow(t);
    display_.ArrangeRamps();
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(FamilyInBlock(screen_.palette(), k), Column(r, Column(s, Column(t, k)))) << "block " << k;
    }
    // The level rows are read by the backdrop and never rearranged.
    for (int family = 1; family <= 7; ++family) {
        EXPECT_EQ(display_.PaletteTable()[static_cast<std::size_t>(60 + family)], Expected(family, 24));
    }
}

TEST_F(ArrangementTest, PicksTheBackdropSkippingTheUnfilledEntriesAndTheLastOne) {
    NextBackdrop(68);
    NextBackdrop(69);
    NextBackdrop(70);
    NextBackdrop(65);
    display_.PickBackdropColour();
    EXPECT_EQ(display_.PreviousBackdrop().value(), 65);
    EXPECT_EQ(random_.draws, 4);
    EXPECT_EQ(screen_.Palette(13), Expected(5, 24));

    NextBackdrop(65);
    NextBackdrop(70);
    NextBackdrop(65);
    NextBackdrop(77);
    display_.PickBackdropColour();
    EXPECT_EQ(display_.PreviousBackdrop().value(), 77);
    EXPECT_EQ(random_.draws, 8);
    EXPECT_EQ(screen_.Palette(13), Expected(7, 36));
}

TEST_F(ArrangementTest, TheFirstBackdropMayBeAnyOfTheFourteen) {
    for (int entry : {61, 62, 63, 64, 65, 66, 67, 71, 72, 73, 74, 75, 76, 77}) {
        ScriptedRandom random;
        random.script.push_back(ScriptedRandom::For(entry, 77, 61));
        display::FrameDisplay display(screen_, clock_, random, DefaultPermutation());
        display.BuildTables();
        display.PickBackdropColour();
        EXPECT_EQ(display.PreviousBackdrop().value(), entry);
        EXPECT_EQ(random.draws, 1);
        EXPECT_EQ(screen_.Palette(13), display.PaletteTable()[static_cast<std::size_t>(entry)]);
    }
}

TEST_F(ArrangementTest, ManyBackdropsNeverUseEntries68To70NorRepeat) {
    random_.fallbackStep = 0.6180339887;  // spreads the draws over the whole range
    std::set<int> seen;
    int previous = 0;
    for (int call = 0; call < 500; ++call) {
        display_.PickBackdropColour();
        const int entry = display_.PreviousBackdrop().value();
        ASSERT_TRUE((entry >= 61 && entry <= 67) || (entry >= 71 && entry <= 77)) << entry;
        ASSERT_NE(entry, previous) << "call " << call;
        ASSERT_EQ(screen_.Palette(13), display_.PaletteTable()[static_cast<std::size_t>(entry)]);
        seen.insert(entry);
        previous = entry;
    }
    EXPECT_EQ(seen.size(), 14u);
}

TEST_F(ArrangementTest, OnlyTheBackdropTouchesEntry13) {
    const PackedColour before = screen_.Palette(13);
    for (int call = 0; call < 3; ++call) display_.ArrangeRamps();
    EXPECT_EQ(screen_.Palette(13), before);
    NextBackdrop(72);
    display_.PickBackdropColour();
    EXPECT_EQ(screen_.Palette(13), Expected(2, 36));
}

}  // namespace
}  // namespace noctivor::testing
