#include "backends/terminal/pixels/sixel_picture.h"

#include <algorithm>
#include <array>
#include <vector>

namespace noctivor::backends::terminal::pixels {
namespace {

constexpr int kBand = 6;
constexpr char kNoPixels = '?';  // a sixel with no bit set
// Blank columns within one colour's stretch that end it: a longer gap is
// cheaper to leave to other colours than to skip over.
constexpr int kGapThatSplits = 4;

// Columns [start, end) of one colour in a band.
struct Segment {
    int colour = 0, start = 0, end = 0;
};

void AppendNumber(int value, std::string& out) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) out += digits[--count];
}

// `count` sixels of `bits`: a repeat introducer once it is shorter.
void AppendRun(char sixel, int count, std::string& out) {
    if (count >= 4) {
        out += '!';
        AppendNumber(count, out);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

}  // namespace

int SixelPercent(std::uint8_t level) { return (level * 100 + 127) / 255; }

int SixelRegisters::For(std::uint32_t colour) {
    const auto at = static_cast<std::size_t>(std::find(colours_.begin(), colours_.end(), colour) - colours_.begin());
    if (at == colours_.size()) colours_.push_back(colour);
    return static_cast<int>(at);
}

void EncodeSixel(const IndexedPicture& picture, int firstRow, int endRow, const PaletteColours& colours,
                 std::string& out) {
    SixelRegisters registers;
    EncodeSixel(picture, firstRow, endRow, colours, registers, out);
}

void EncodeSixel(const IndexedPicture& picture, int firstRow, int endRow, const PaletteColours& colours,
                 SixelRegisters& numbers, std::string& out) {
    const int width = picture.width;
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, picture.height);
    if (width <= 0 || endRow <= firstRow) return;

    // One slot for each colour, however many attributes share it; each slot
    // is sent as the register its colour has.
    std::array<int, 256> registerOf{};
    std::vector<std::uint32_t> registerColour;
    std::vector<int> registerNumber;
    {
        std::array<bool, 256> used{};
        for (int y = firstRow; y < endRow; ++y) {
            const std::uint8_t* row = picture.Row(y);
            for (int x = 0; x < width; ++x) used[row[x]] = true;
        }
        for (int attribute = 0; attribute < 256; ++attribute) {
            if (!used[static_cast<std::size_t>(attribute)]) continue;
            const std::uint32_t colour = colours[static_cast<std::size_t>(attribute)];
            const auto found = std::find(registerColour.begin(), registerColour.end(), colour);
            registerOf[static_cast<std::size_t>(attribute)] = static_cast<int>(found - registerColour.begin());
            if (found == registerColour.end()) {
                registerColour.push_back(colour);
                registerNumber.push_back(numbers.For(colour));
            }
        }
    }
    const int registers = static_cast<int>(registerColour.size());

    // DCS with pixels square (P1 0 with raster attributes 1:1) and the
    // background left alone: every pixel is painted anyway.
    out += "\x1bP0;1;0q\"1;1;";
    AppendNumber(width, out);
    out += ';';
    AppendNumber(endRow - firstRow, out);
    for (int r = 0; r < registers; ++r) {
        const std::uint32_t colour = registerColour[static_cast<std::size_t>(r)];
        out += '#';
        AppendNumber(registerNumber[static_cast<std::size_t>(r)], out);
        out += ";2;";
        AppendNumber(SixelPercent(static_cast<std::uint8_t>(colour >> 16)), out);
        out += ';';
        AppendNumber(SixelPercent(static_cast<std::uint8_t>(colour >> 8)), out);
        out += ';';
        AppendNumber(SixelPercent(static_cast<std::uint8_t>(colour)), out);
    }

    // Per band, each register's six bits for every column.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(registers * width));
    std::vector<int> counts(static_cast<std::size_t>(registers));
    std::vector<int> present;
    std::vector<Segment> segments;
    std::vector<bool> done;
    for (int top = firstRow; top < endRow; top += kBand) {
        const int rowsHere = std::min(kBand, endRow - top);
        std::fill(counts.begin(), counts.end(), 0);
        for (int k = 0; k < rowsHere; ++k) {
            const std::uint8_t* row = picture.Row(top + k);
            for (int x = 0; x < width; ++x) {
                const int r = registerOf[row[x]];
                const std::size_t at = static_cast<std::size_t>(r * width + x);
                if (counts[static_cast<std::size_t>(r)]++ == 0) {
                    std::fill_n(bits.begin() + static_cast<std::ptrdiff_t>(r * width), width, std::uint8_t{0});
                }
                bits[at] = static_cast<std::uint8_t>(bits[at] | (1 << k));
            }
        }
        present.clear();
        for (int r = 0; r < registers; ++r) {
            if (counts[static_cast<std::size_t>(r)] > 0) present.push_back(r);
        }
        // The commonest colour first, over the whole band: the others then paint over it,
        // and it costs a single run instead of its ragged outline.
        const auto commonest = std::max_element(present.begin(), present.end(), [&](int a, int b) {
            return counts[static_cast<std::size_t>(a)] < counts[static_cast<std::size_t>(b)];
        });
        if (top > firstRow) out += '-';
        out += '#';
        AppendNumber(registerNumber[static_cast<std::size_t>(*commonest)], out);
        AppendRun(static_cast<char>(kNoPixels + (1 << rowsHere) - 1), width, out);
        int current = *commonest;

        // The others as segments, each a stretch of one colour's columns.
        segments.clear();
        for (const int r : present) {
            if (r == *commonest) continue;
            const std::uint8_t* mine = &bits[static_cast<std::size_t>(r * width)];
            for (int x = 0; x < width;) {
                if (mine[x] == 0) {
                    ++x;
                    continue;
                }
                Segment segment{r, x, x + 1};
                for (++x; x < width && x - segment.end < kGapThatSplits; ++x) {
                    if (mine[x] != 0) segment.end = x + 1;
                }
                segments.push_back(segment);
            }
        }
        std::sort(segments.begin(), segments.end(),
                  [](const Segment& a, const Segment& b) { return a.start < b.start; });
        // Passes from the left edge, each taking every segment that starts
        // where the last one taken ended or later: most colours follow each
        // other along the band without going back to its start.
        done.assign(segments.size(), false);
        for (std::size_t left = segments.size(); left > 0;) {
            out += '$';
            int x = 0;
            for (std::size_t i = 0; i < segments.size(); ++i) {
                const Segment& segment = segments[i];
                if (done[i] || segment.start < x) continue;
                if (segment.start > x) AppendRun(kNoPixels, segment.start - x, out);
                if (segment.colour != current) {
                    out += '#';
                    AppendNumber(registerNumber[static_cast<std::size_t>(segment.colour)], out);
                    current = segment.colour;
                }
                const std::uint8_t* mine = &bits[static_cast<std::size_t>(segment.colour * width)];
                for (int at = segment.start; at < segment.end;) {
                    int run = 1;
                    while (at + run < segment.end && mine[at + run] == mine[at]) ++run;
                    AppendRun(static_cast<char>(kNoPixels + mine[at]), run, out);
                    at += run;
                }
                x = segment.end;
                done[i] = true;
                --left;
            }
        }
    }
    out += "\x1b\\";
}

}  // namespace noctivor::backends::terminal::pixels
