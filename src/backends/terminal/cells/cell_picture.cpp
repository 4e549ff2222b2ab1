#include "backends/terminal/cells/cell_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace noctivor::backends::terminal::cells {
namespace {

constexpr int kWidth = platform::pc::VgaScreen::kWidth;
constexpr int kHeight = platform::pc::VgaScreen::kHeight;

struct Rgb {
    int red = 0, green = 0, blue = 0;
};

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int NearestCubeStep(int value) {
    if (value < 48) return 0;
    if (value < 115) return 1;
    return std::min((value - 35) / 40, 5);
}

int Distance(const Rgb& a, const Rgb& b) {
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return dr * dr + dg * dg + db * db;
}

std::uint32_t Encode(const Rgb& colour, ColourMode mode) {
    if (mode == ColourMode::kPalette256) return NearestPaletteIndex(colour.red, colour.green, colour.blue);
    return static_cast<std::uint32_t>(colour.red << 16 | colour.green << 8 | colour.blue);
}

std::array<Rgb, 256> PaletteColours(const platform::pc::VgaScreen& screen) {
    std::array<Rgb, 256> colours;
    for (int i = 0; i < 256; ++i) {
        const PackedColour entry = screen.Palette(i);
        colours[static_cast<std::size_t>(i)] = {Expand6To8(entry.red()), Expand6To8(entry.green()),
                                                Expand6To8(entry.blue())};
    }
    return colours;
}

bool ShownAsCharacter(const platform::pc::VgaScreen::TextCell& cell) {
    return cell.isText && cell.code >= 32 && cell.code <= 126;
}

// The pixel span [first, last) of part `index` of `parts` equal parts of `length`.
void Span(int index, int parts, int length, int& first, int& last) {
    first = index * length / parts;
    last = std::max((index + 1) * length / parts, first + 1);
    last = std::min(last, length);
    first = std::min(first, last - 1);
}

// A palette colour packed for summing: red, green and blue each in a field of
// 21 bits of one 64-bit integer, so that adding up pixels is one addition a
// pixel. A field holds the sum of 8224 pixels at 255: a column of a half cell
// (never taller than 100), and then as many columns of it as fit.
using PackedSum = std::uint64_t;
constexpr int kFieldBits = 21;
constexpr PackedSum kFieldMask = (PackedSum{1} << kFieldBits) - 1;
constexpr int kPixelsAField = 8224;  // of 255 each

std::array<PackedSum, 256> PackedColours(const std::array<Rgb, 256>& colours) {
    std::array<PackedSum, 256> packed;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        packed[i] = PackedSum(colours[i].red) << (2 * kFieldBits) | PackedSum(colours[i].green) << kFieldBits |
                    PackedSum(colours[i].blue);
    }
    return packed;
}

// The 256-colour index of the last colour asked for: neighbouring half cells
// of the frame's bands and panel mostly share their colour.
class PaletteIndexMemo {
public:
    std::uint32_t Encode(const Rgb& colour, ColourMode mode) {
        if (mode != ColourMode::kPalette256) return cells::Encode(colour, mode);
        if (!known_ || colour.red != last_.red || colour.green != last_.green || colour.blue != last_.blue) {
            last_ = colour;
            index_ = NearestPaletteIndex(colour.red, colour.green, colour.blue);
            known_ = true;
        }
        return index_;
    }

private:
    bool known_ = false;
    Rgb last_;
    std::uint32_t index_ = 0;
};

// The attributes of pixel line `y` as the average counts them: text shown as
// characters counts as its background. The screen's own line where its text
// row shows no character (most lines), else `copy` made so.
const std::uint8_t* AveragedLine(const platform::pc::VgaScreen& screen, const bool* asCharacter,
                                 const bool* rowHasCharacters, int y, std::array<std::uint8_t, kWidth>& copy) {
    using platform::pc::VgaScreen;
    const std::uint8_t* pixels = screen.pixels().data() + static_cast<std::size_t>(y * kWidth);
    const int row = y / VgaScreen::kCell;
    if (!rowHasCharacters[row]) return pixels;
    std::copy(pixels, pixels + kWidth, copy.begin());
    const bool* characters = asCharacter + static_cast<std::size_t>(row * VgaScreen::kTextColumns);
    for (int column = 0; column < VgaScreen::kTextColumns; ++column) {
        if (!characters[column]) continue;
        std::fill_n(copy.begin() + column * VgaScreen::kCell, VgaScreen::kCell,
                    std::uint8_t{VgaScreen::kTextBackground});
    }
    return copy.data();
}

bool SameLine(const std::uint8_t* a, const std::uint8_t* b) {
    return a == b || std::memcmp(a, b, static_cast<std::size_t>(kWidth)) == 0;
}

void PaintPicture(const platform::pc::VgaScreen& screen, const CellLayout& layout, ColourMode mode,
                  const std::array<Rgb, 256>& colours, std::vector<TerminalCell>& cells) {
    using platform::pc::VgaScreen;
    std::array<bool, VgaScreen::kTextRows * VgaScreen::kTextColumns> asCharacter{};
    std::array<bool, VgaScreen::kTextRows> rowHasCharacters{};
    if (layout.showsText) {
        for (int row = 1; row <= VgaScreen::kTextRows; ++row) {
            for (int column = 1; column <= VgaScreen::kTextColumns; ++column) {
                const bool shown = ShownAsCharacter(screen.Cell(row, column));
                asCharacter[static_cast<std::size_t>((row - 1) * VgaScreen::kTextColumns + column - 1)] = shown;
                if (shown) rowHasCharacters[static_cast<std::size_t>(row - 1)] = true;
            }
        }
    }
    const std::array<PackedSum, 256> packed = PackedColours(colours);
    const auto columns = static_cast<std::size_t>(layout.width);
    std::vector<int> xFirst(columns), xLast(columns);
    for (std::size_t i = 0; i < columns; ++i) Span(static_cast<int>(i), layout.width, kWidth, xFirst[i], xLast[i]);
    PaletteIndexMemo memo;
    // The frame's lines mostly repeat (the panel's are all alike once its text
    // counts as background): each line unlike the one before is looked up in
    // the colours once, and a run of like lines within a half row is added at once.
    // Two copies for lines with characters: the line being added and the next.
    std::array<std::array<std::uint8_t, kWidth>, 2> copies{};
    int lineCopy = 0;  // which copy `line` may be in
    const std::uint8_t* line = nullptr;
    std::array<PackedSum, kWidth> lineColours{};
    bool lineKnown = false;
    std::array<PackedSum, kWidth> down;  // each pixel column of the half row, summed downwards
    for (int half = 0; half < 2 * layout.height; ++half) {
        int yFirst, yLast;
        Span(half, 2 * layout.height, kHeight, yFirst, yLast);
        down.fill(0);
        const std::uint8_t* next = AveragedLine(screen, asCharacter.data(), rowHasCharacters.data(), yFirst,
                                                copies[static_cast<std::size_t>(1 - lineCopy)]);
        for (int y = yFirst; y < yLast;) {
            // `next` holds line y here.
            const bool sameAsLast = lineKnown && SameLine(next, line);
            line = next;
            lineCopy = 1 - lineCopy;
            int run = 1;
            while (y + run < yLast) {
                next = AveragedLine(screen, asCharacter.data(), rowHasCharacters.data(), y + run,
                                    copies[static_cast<std::size_t>(1 - lineCopy)]);
                if (!SameLine(next, line)) break;
                ++run;
            }
            if (run == 1 && !sameAsLast) {
                // A line of its own, as the outlines' are: added as it is looked up.
                for (std::size_t x = 0; x < down.size(); ++x) down[x] += packed[line[x]];
                lineKnown = false;
            } else {
                if (!sameAsLast) {
                    for (std::size_t x = 0; x < lineColours.size(); ++x) lineColours[x] = packed[line[x]];
                    lineKnown = true;
                }
                for (std::size_t x = 0; x < down.size(); ++x) down[x] += PackedSum(run) * lineColours[x];
            }
            y += run;
        }
        // Columns are added packed as far as a field holds, then taken apart.
        const int columnsAPart = std::max(1, kPixelsAField / (yLast - yFirst));
        for (std::size_t i = 0; i < columns; ++i) {
            long red = 0, green = 0, blue = 0;
            for (int x = xFirst[i]; x < xLast[i];) {
                PackedSum part = 0;
                for (const int end = std::min(xLast[i], x + columnsAPart); x < end; ++x) {
                    part += down[static_cast<std::size_t>(x)];
                }
                red += static_cast<long>(part >> (2 * kFieldBits));
                green += static_cast<long>(part >> kFieldBits & kFieldMask);
                blue += static_cast<long>(part & kFieldMask);
            }
            const long count = static_cast<long>(yLast - yFirst) * (xLast[i] - xFirst[i]);
            const Rgb average{static_cast<int>((red + count / 2) / count),
                              static_cast<int>((green + count / 2) / count),
                              static_cast<int>((blue + count / 2) / count)};
            TerminalCell& cell = cells[static_cast<std::size_t>(half / 2) * columns + i];
            cell.glyph = TerminalCell::kPicture;
            (half % 2 == 0 ? cell.upper : cell.lower) = memo.Encode(average, mode);
        }
    }
}

bool RowHasCharacters(const platform::pc::VgaScreen& screen, int row) {
    for (int column = 1; column <= platform::pc::VgaScreen::kTextColumns; ++column)
        if (ShownAsCharacter(screen.Cell(row, column))) return true;
    return false;
}

// The cell row of each text row that holds characters (-1 for the others).
// Each stands as near its place on the PC's screen as it can while every such
// row keeps a cell row of its own; only when they outnumber the cell rows do
// some share one. The rows that carry nothing give way first.
std::array<int, platform::pc::VgaScreen::kTextRows + 1> TextCellRows(const platform::pc::VgaScreen& screen,
                                                                     int height) {
    using platform::pc::VgaScreen;
    std::array<int, VgaScreen::kTextRows + 1> cellRow;
    cellRow.fill(-1);
    std::vector<int> textRows;
    for (int row = 1; row <= VgaScreen::kTextRows; ++row)
        if (RowHasCharacters(screen, row)) textRows.push_back(row);
    const int count = static_cast<int>(textRows.size());
    std::vector<int> at(textRows.size());
    for (int i = 0; i < count; ++i) {
        const int natural = static_cast<int>(std::floor((textRows[i] - 0.5) * height / VgaScreen::kTextRows));
        at[i] = count <= height && i > 0 ? std::max(natural, at[i - 1] + 1) : natural;
    }
    if (count <= height) {
        for (int i = count - 1; i >= 0; --i) at[i] = std::min(at[i], i + 1 < count ? at[i + 1] - 1 : height - 1);
    }
    for (int i = 0; i < count; ++i) cellRow[static_cast<std::size_t>(textRows[i])] = std::clamp(at[i], 0, height - 1);
    return cellRow;
}

void PaintText(const platform::pc::VgaScreen& screen, const CellLayout& layout, ColourMode mode,
               const std::array<Rgb, 256>& colours, std::vector<TerminalCell>& cells) {
    const std::uint32_t foreground = Encode(colours[platform::pc::VgaScreen::kTextAttribute], mode);
    const std::uint32_t background = Encode(colours[platform::pc::VgaScreen::kTextBackground], mode);
    const auto cellRows = TextCellRows(screen, layout.height);
    for (int row = 1; row <= platform::pc::VgaScreen::kTextRows; ++row) {
        const int cellRow = cellRows[static_cast<std::size_t>(row)];
        if (cellRow < 0) continue;
        for (int first = 1; first <= platform::pc::VgaScreen::kTextColumns;) {
            if (!ShownAsCharacter(screen.Cell(row, first))) {
                ++first;
                continue;
            }
            int last = first;
            while (last < platform::pc::VgaScreen::kTextColumns && ShownAsCharacter(screen.Cell(row, last + 1))) ++last;
            // A run wider than the picture shows as much of its start as fits.
            const int length = std::min(last - first + 1, layout.width);
            const double centre = ((first - 1) + last) * 0.5 * layout.width / platform::pc::VgaScreen::kTextColumns;
            const int start =
                std::clamp(static_cast<int>(std::lround(centre - length / 2.0)), 0, layout.width - length);
            for (int column = first; column < first + length; ++column) {
                const std::uint8_t code = screen.Cell(row, column).code;
                TerminalCell& cell = cells[static_cast<std::size_t>(cellRow * layout.width + start + (column - first))];
                // A blank is a plain cell of the background: the same as a picture cell of that colour.
                cell = code == ' ' ? TerminalCell{TerminalCell::kPicture, background, background}
                                   : TerminalCell{code, foreground, background};
            }
            first = last + 1;
        }
    }
}

}  // namespace

std::uint8_t NearestPaletteIndex(int red, int green, int blue) {
    const Rgb wanted{red, green, blue};
    const int r = NearestCubeStep(red), g = NearestCubeStep(green), b = NearestCubeStep(blue);
    const Rgb cube{kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]};
    const int average = (red + green + blue) / 3;
    const int greyStep = average > 238 ? 23 : std::max(average - 3, 0) / 10;
    const int greyLevel = 8 + 10 * greyStep;
    const Rgb grey{greyLevel, greyLevel, greyLevel};
    if (Distance(wanted, grey) < Distance(wanted, cube)) return static_cast<std::uint8_t>(232 + greyStep);
    return static_cast<std::uint8_t>(16 + 36 * r + 6 * g + b);
}

std::vector<TerminalCell> PaintCells(const platform::pc::VgaScreen& screen, const CellLayout& layout, ColourMode mode) {
    std::vector<TerminalCell> cells(static_cast<std::size_t>(layout.width * layout.height));
    const std::array<Rgb, 256> colours = PaletteColours(screen);
    PaintPicture(screen, layout, mode, colours, cells);
    if (layout.showsText) PaintText(screen, layout, mode, colours, cells);
    return cells;
}

}  // namespace noctivor::backends::terminal::cells
