// The cell diff: what a change on the VGA costs on the terminal.
#include "backends/terminal/cells/cell_writer.h"

#include <gtest/gtest.h>

#include <regex>

#include "backends/terminal/cells/cell_picture.h"

namespace noctivor::backends::terminal::cells {
namespace {

// A mode with the name its tests go by (a type of this file's own, so that
// its printer is the only one).
struct ModeCase {
    ColourMode mode;
    const char* name;
};
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* kUpperHalf = "\xE2\x96\x80";
constexpr const char* kLowerHalf = "\xE2\x96\x84";

int Count(const std::string& text, const std::regex& pattern) {
    return static_cast<int>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// Cells written: characters and blocks outside escape sequences.
int CellsWritten(const std::string& out) {
    const std::string plain = std::regex_replace(out, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "");
    int cells = 0;
    for (unsigned char byte : plain) cells += (byte & 0xC0) != 0x80;  // UTF-8 lead bytes and ASCII
    return cells;
}

// A screen shown once in full at 80 x 24, so that every test starts from what
// the terminal already shows.
class CellDiffTest : public ::testing::TestWithParam<ModeCase> {
protected:
    CellDiffTest() : layout_(LayOutCells(80, 24)), writer_(GetParam().mode) {
        screen_.EnterGraphicsMode();
        for (int i = 0; i < 40; ++i) screen_.DrawBox(i, i, 319 - i, 199 - i, 100 + i);
        screen_.FillBox(60, 60, 260, 140, 0);
        screen_.MoveTextCursor(11, 10);
        screen_.WriteText("ENTER CURRENT PASSWORD", true);
        screen_.MoveTextCursor(14, 10);
        screen_.WriteText("_  _  _  _  _  _  _  _", true);
        screen_.MoveTextCursor(14, 10);
        shown_.assign(static_cast<std::size_t>(layout_.width * layout_.height), TerminalCell{});
        first_ = Update();
    }
    std::string Update() {
        std::string out;
        writer_.Update(layout_, shown_, PaintCells(screen_, layout_, GetParam().mode), out);
        return out;
    }

    platform::pc::VgaScreen screen_;
    CellLayout layout_;
    CellWriter writer_;
    std::vector<TerminalCell> shown_;
    std::string first_;
};

TEST_P(CellDiffTest, FirstUpdateWritesEveryCellOnce) {
    EXPECT_EQ(CellsWritten(first_), layout_.width * layout_.height);
    EXPECT_EQ(Update(), "") << "nothing changed, nothing to send";
}

TEST_P(CellDiffTest, OnePixelChangeEmitsOneCell) {
    screen_.FillBox(20, 20, 20, 20, 7);
    const std::string out = Update();
    EXPECT_EQ(CellsWritten(out), 1);
    EXPECT_EQ(Count(out, std::regex("\x1b\\[[0-9]+;[0-9]+H")), 1) << "one cursor move";
    EXPECT_TRUE(out.find(kUpperHalf) != std::string::npos || out.find(kLowerHalf) != std::string::npos)
        << "a cell of two colours";
}

TEST_P(CellDiffTest, StarEchoIsOneCharacterInFewBytes) {
    screen_.WriteText("*  ", false);
    const std::string out = Update();
    EXPECT_EQ(CellsWritten(out), 1);
    EXPECT_NE(out.find('*'), std::string::npos);
    EXPECT_LE(out.size(), 64u);
    // The next star's pen is already set: only the move and the character.
    screen_.WriteText("*  ", false);
    const std::string second = Update();
    EXPECT_EQ(CellsWritten(second), 1);
    EXPECT_EQ(second.find("m"), std::string::npos) << "no colour sent again";
}

TEST_P(CellDiffTest, PaletteLoadsShownTogetherRewriteEachCellOnce) {
    auto recolour = [&](int entry, int level) {
        screen_.SetPaletteEntry(entry, PackedColour::FromComponents(level, 63 - level, 10));
    };
    for (int entry = 100; entry < 140; ++entry) recolour(entry, entry - 100);
    const std::string together = Update();
    EXPECT_GT(CellsWritten(together), 0);
    EXPECT_LT(CellsWritten(together), layout_.width * layout_.height) << "the panel's cells keep their colour";
    EXPECT_EQ(Update(), "");
    // The same loads shown one by one cost far more.
    std::size_t oneByOne = 0;
    for (int entry = 100; entry < 140; ++entry) {
        recolour(entry, 140 - entry);
        oneByOne += Update().size();
    }
    EXPECT_GT(oneByOne, 2 * together.size());
}

TEST_P(CellDiffTest, AfterForgettingThePenTheColourIsSentAgain) {
    screen_.WriteText("*  ", false);
    Update();
    writer_.Forget();
    screen_.WriteText("*  ", false);
    const std::string out = Update();
    EXPECT_NE(out.find("m"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, CellDiffTest,
                         ::testing::Values(ModeCase{ColourMode::kTrueColour, "TrueColour"},
                                           ModeCase{ColourMode::kPalette256, "Palette256"}));

TEST(CellWriterTest, WritesTheSameCellUpsideDownWhenThePenFitsThatWay) {
    const CellLayout layout = LayOutCells(80, 24);
    CellWriter writer(ColourMode::kPalette256);
    const std::size_t count = static_cast<std::size_t>(layout.width * layout.height);
    std::vector<TerminalCell> shown(count, TerminalCell{TerminalCell::kPicture, 1, 1});
    std::vector<TerminalCell> wanted = shown;
    wanted[0] = {TerminalCell::kPicture, 20, 30};
    wanted[1] = {TerminalCell::kPicture, 30, 20};  // the same two colours the other way round
    std::string out;
    writer.Update(layout, shown, wanted, out);
    EXPECT_EQ(out, "\x1b[1;" + std::to_string(layout.left + 1) + "H\x1b[38;5;20;48;5;30m" + kUpperHalf + kLowerHalf);
    EXPECT_EQ(shown, wanted);
}

TEST(CellWriterTest, SkipsUnchangedCellsWithTheShortestMove) {
    const CellLayout layout = LayOutCells(160, 50);
    CellWriter writer(ColourMode::kPalette256);
    const std::size_t count = static_cast<std::size_t>(layout.width * layout.height);
    std::vector<TerminalCell> shown(count, TerminalCell{TerminalCell::kPicture, 1, 1});
    std::vector<TerminalCell> wanted = shown;
    wanted[0] = {'A', 15, 16};
    wanted[5] = {'B', 15, 16};
    wanted[static_cast<std::size_t>(layout.width)] = {'C', 15, 16};
    std::string out;
    writer.Update(layout, shown, wanted, out);
    const std::string column = std::to_string(layout.left + 1);
    EXPECT_EQ(out, "\x1b[1;" + column + "H\x1b[38;5;15;48;5;16mA\x1b[4CB\x1b[2;" + column + "HC");
}

}  // namespace
}  // namespace noctivor::backends::terminal::cells
