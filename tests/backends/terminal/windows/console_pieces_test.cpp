// The console's output in pieces that Wine's console, which counts escape
// bytes as printed characters, never breaks: each piece fits in a row as
// Wine counts it, and the pieces draw exactly what the whole output draws.
#include "backends/terminal/windows/console_pieces.h"

#include <gtest/gtest.h>

#include <map>

#include "backends/terminal/cells/cell_layout.h"
#include "backends/terminal/cells/cell_picture.h"
#include "backends/terminal/cells/cell_writer.h"

namespace noctivor::backends::terminal::windows {
namespace {

// A VT terminal without autowrap, as far as the console's output needs one:
// cursor placements and forward moves, colours, carriage returns and one-cell
// characters. Each cell keeps its character and the colours it was written in.
class Terminal {
public:
    explicit Terminal(int columns) : columns_(columns) {}

    void Feed(const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            if (bytes[at] == '\r') {
                column_ = 0;
                ++at;
            } else if (bytes[at] == '\x1b') {
                std::size_t end = at + 2;
                while (!(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
                Sequence(bytes.substr(at + 2, end - at - 2), bytes[end]);
                at = end + 1;
            } else {
                std::size_t length = 1;
                while (at + length < bytes.size() && (static_cast<unsigned char>(bytes[at + length]) & 0xC0) == 0x80) {
                    ++length;
                }
                cells_[{row_, column_}] = bytes.substr(at, length) + " in " + pen_;
                column_ = std::min(column_ + 1, columns_ - 1);
                at += length;
            }
        }
    }
    const std::map<std::pair<int, int>, std::string>& cells() const { return cells_; }

private:
    void Sequence(const std::string& parameters, char final) {
        if (final == 'H') {
            const std::size_t semicolon = parameters.find(';');
            row_ = std::stoi(parameters.substr(0, semicolon)) - 1;
            column_ = std::stoi(parameters.substr(semicolon + 1)) - 1;
        } else if (final == 'C') {
            column_ = std::min(column_ + (parameters.empty() ? 1 : std::stoi(parameters)), columns_ - 1);
        } else if (final == 'm') {
            SetPen(parameters);
        }
    }

    // Colours as 38;... and 48;... groups, whether sent together or one at a time.
    void SetPen(const std::string& parameters) {
        std::vector<std::string> numbers;
        for (std::size_t start = 0;;) {
            const std::size_t end = parameters.find(';', start);
            numbers.push_back(parameters.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        for (std::size_t i = 0; i < numbers.size();) {
            if (numbers[i] == "38" || numbers[i] == "48") {
                const std::size_t count = numbers[i + 1] == "5" ? 2 : 4;
                std::string colour;
                for (std::size_t j = 1; j <= count; ++j) colour += numbers[i + j] + (j < count ? ";" : "");
                (numbers[i] == "38" ? foreground_ : background_) = colour;
                i += count + 1;
            } else {
                if (numbers[i] == "0" || numbers[i].empty()) foreground_ = background_ = "default";
                ++i;
            }
        }
        pen_ = foreground_ + " on " + background_;
    }

    int columns_;
    int row_ = 0, column_ = 0;
    std::string foreground_ = "default", background_ = "default";
    std::string pen_ = "default on default";
    std::map<std::pair<int, int>, std::string> cells_;
};

// Characters as Wine counts them: every byte of a sequence, one a UTF-8 character.
int WineWidth(const std::string& piece) {
    int width = 0;
    for (unsigned char byte : piece) width += (byte & 0xC0) != 0x80;
    return width;
}

void ExpectWellCut(const std::vector<std::string>& pieces, int columns) {
    for (const std::string& piece : pieces) {
        ASSERT_FALSE(piece.empty());
        EXPECT_EQ(piece.back(), '\r') << piece;
        EXPECT_LE(WineWidth(piece) - 1, columns - 1) << piece;
        // What prints first in a piece is placed absolutely, whatever Wine's
        // carriage return left.
        bool placed = false;
        for (std::size_t at = 0; at < piece.size(); ++at) {
            if (piece[at] == '\x1b') {
                while (!(piece[at] >= 0x40 && piece[at] <= 0x7E) || piece[at] == '[') ++at;
                placed = placed || piece[at] == 'H';
            } else if (piece[at] != '\r') {
                EXPECT_TRUE(placed) << piece;
                break;
            }
        }
    }
}

// A framed picture with the prompt, as the dialogue paints one.
void PaintFrame(platform::pc::VgaScreen& screen) {
    screen.EnterGraphicsMode();
    for (int i = 0; i < 40; ++i) screen.DrawBox(i, i, 319 - i, 199 - i, 100 + i);
    screen.FillBox(60, 60, 260, 140, 0);
    screen.MoveTextCursor(11, 10);
    screen.WriteText("ENTER CURRENT PASSWORD", true);
    screen.MoveTextCursor(14, 10);
    screen.WriteText("_  _  _  _  _  _  _  _", true);
}

struct SizeCase {
    int columns, rows;
    cells::ColourMode mode;
};
void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.columns << " x " << c.rows << (c.mode == cells::ColourMode::kTrueColour ? " true colour" : " 256");
}

class ConsolePiecesOfAPictureTest : public ::testing::TestWithParam<SizeCase> {};

// The whole first picture, then a star and a new painting: through the
// pieces, the terminal shows every cell as the whole output showed it.
TEST_P(ConsolePiecesOfAPictureTest, DrawWhatTheWholeOutputDraws) {
    const SizeCase size = GetParam();
    platform::pc::VgaScreen screen;
    PaintFrame(screen);
    const cells::CellLayout layout = cells::LayOutCells(size.columns, size.rows);
    cells::CellWriter writer(size.mode);
    std::vector<cells::TerminalCell> shown(static_cast<std::size_t>(layout.width * layout.height));
    Terminal whole(size.columns), pieced(size.columns);
    ConsolePieces pieces;
    const auto show = [&] {
        std::string out;
        writer.Update(layout, shown, cells::PaintCells(screen, layout, size.mode), out);
        whole.Feed(out);
        const std::vector<std::string> cut = pieces.Split(out, size.columns);
        ExpectWellCut(cut, size.columns);
        for (const std::string& piece : cut) pieced.Feed(piece);
    };
    show();
    // Stars one by one, each its own output, as each key is awaited.
    for (int star = 0; star < 3; ++star) {
        screen.MoveTextCursor(14, 10 + 3 * star);
        screen.WriteText("*", false);
        show();
    }
    for (int i = 0; i < 40; ++i) screen.DrawBox(i, i, 319 - i, 199 - i, 140 - i);
    show();
    ASSERT_FALSE(whole.cells().empty());
    EXPECT_EQ(pieced.cells(), whole.cells());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConsolePiecesOfAPictureTest,
                         ::testing::Values(SizeCase{80, 24, cells::ColourMode::kTrueColour},
                                           SizeCase{80, 24, cells::ColourMode::kPalette256},
                                           SizeCase{40, 12, cells::ColourMode::kTrueColour},
                                           SizeCase{160, 50, cells::ColourMode::kPalette256},
                                           SizeCase{22, 8, cells::ColourMode::kTrueColour}));

TEST(ConsolePiecesTest, AMoveOfOneOutputHoldsForTheNext) {
    ConsolePieces pieces;
    EXPECT_EQ(pieces.Split("\x1b[13;30H*", 80), std::vector<std::string>{"\x1b[13;30H*\r"});
    // The carriage return took the cursor away: the forward move is made absolute.
    EXPECT_EQ(pieces.Split("\x1b[2C*", 80), std::vector<std::string>{"\x1b[13;33H*\r"});
    EXPECT_EQ(pieces.Split("", 80), std::vector<std::string>{});
}

TEST(ConsolePiecesTest, ARowLongerThanWineCountsIsPlacedAgainWhereItGoesOn) {
    ConsolePieces pieces;
    const std::vector<std::string> cut = pieces.Split("\x1b[2;1H" + std::string(15, 'x'), 20);
    EXPECT_EQ(cut, (std::vector<std::string>{"\x1b[2;1H" + std::string(13, 'x') + "\r", "\x1b[2;14Hxx\r"}));
}

TEST(ConsolePiecesTest, AColourChangeTooLongForAPieceGoesOneColourAtATime) {
    ConsolePieces pieces;
    const std::vector<std::string> cut = pieces.Split("\x1b[38;2;255;255;255;48;2;1;2;3m\x1b[1;1HX", 30);
    EXPECT_EQ(cut, (std::vector<std::string>{"\x1b[38;2;255;255;255m\r", "\x1b[48;2;1;2;3m\x1b[1;1HX\r"}));
    Terminal terminal(30);
    for (const std::string& piece : cut) terminal.Feed(piece);
    EXPECT_EQ(terminal.cells().at({0, 0}), "X in 2;255;255;255 on 2;1;2;3");
}

TEST(ConsolePiecesTest, ModesAndClearingPassWhole) {
    ConsolePieces pieces;
    EXPECT_EQ(pieces.Split("\r\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J", 80),
              std::vector<std::string>{"\r\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J\r"});
}

}  // namespace
}  // namespace noctivor::backends::terminal::windows
