// The picture in pixels: the scale and place in the terminal's text area, the
// nearest-neighbour picture, its sixel and kitty encodings decoded again, and
// what a star and a new palette send.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>

#include "backends/terminal/pixels/indexed_picture.h"
#include "backends/terminal/pixels/indexed_png.h"
#include "backends/terminal/pixels/kitty_picture.h"
#include "backends/terminal/pixels/pixel_layout.h"
#include "backends/terminal/pixels/pixel_writer.h"
#include "backends/terminal/pixels/sixel_picture.h"

namespace noctivor::backends::terminal::pixels {
namespace {

using platform::pc::VgaScreen;

// A screen with every attribute somewhere, several colours in each band, and
// a palette of saturated and dark colours.
void PaintTestScreen(VgaScreen& screen) {
    screen.EnterGraphicsMode();
    for (int attribute = 0; attribute < 256; ++attribute) {
        const int level = attribute % 64;
        screen.SetPaletteEntry(attribute, PackedColour::FromComponents(attribute < 128 ? level : 0,
                                                                       attribute % 3 == 0 ? 63 - level : level / 2,
                                                                       attribute < 64 ? 63 : level));
    }
    for (int y = 0; y < VgaScreen::kHeight; ++y) {
        screen.DrawLine(0, y, VgaScreen::kWidth - 1, y, y % 256);
    }
    for (int x = 0; x < VgaScreen::kWidth; x += 7) screen.DrawLine(x, 0, x, VgaScreen::kHeight - 1, (x * 3) % 256);
    screen.FillBox(100, 50, 219, 149, 255);
    screen.MoveTextCursor(12, 10);
    screen.WriteText("ENTER NEW PASSWORD", false);
}

// The attribute a `width` x `height` picture of `screen` shows at (x, y),
// worked out here on its own: the screen pixel under the pixel's centre.
std::uint8_t ScaledAttribute(const VgaScreen& screen, int width, int height, int x, int y) {
    return screen.Pixel((2 * x + 1) * VgaScreen::kWidth / (2 * width), (2 * y + 1) * VgaScreen::kHeight / (2 * height));
}

// A sixel image decoded as a terminal does, into 0xRRGGBB pixels (percent
// channels brought back to 8 bits); unpainted pixels stay 0xFF000000.
struct Decoded {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

Decoded DecodeSixel(const std::string& text) {
    Decoded image;
    const std::size_t start = text.find('q');
    EXPECT_EQ(text.substr(0, 2), "\x1bP");
    EXPECT_EQ(text.substr(text.size() - 2), "\x1b\\");
    std::size_t at = start + 1;
    auto number = [&]() {
        int value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at++] - '0');
        return value;
    };
    EXPECT_EQ(text[at++], '"');
    number();
    ++at;
    number();
    ++at;
    image.width = number();
    ++at;
    image.height = number();
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height), 0xFF000000u);
    std::map<int, std::uint32_t> registers;
    int current = 0, x = 0, band = 0;
    auto back = [](int percent) { return static_cast<std::uint32_t>((percent * 255 + 50) / 100); };
    while (at < text.size() - 2) {
        const char c = text[at];
        if (c == '#') {
            ++at;
            current = number();
            if (text[at] == ';') {
                ++at;
                EXPECT_EQ(number(), 2);
                ++at;
                const int r = number();
                ++at;
                const int g = number();
                ++at;
                const int b = number();
                registers[current] = (back(r) << 16) | (back(g) << 8) | back(b);
            }
            continue;
        }
        if (c == '$') {
            x = 0;
            ++at;
            continue;
        }
        if (c == '-') {
            x = 0;
            ++band;
            ++at;
            continue;
        }
        int repeat = 1;
        if (c == '!') {
            ++at;
            repeat = number();
        }
        const int bits = text[at++] - '?';
        EXPECT_TRUE(registers.count(current)) << "register " << current << " used before it was defined";
        for (int i = 0; i < repeat; ++i, ++x) {
            for (int k = 0; k < 6; ++k) {
                const int y = band * 6 + k;
                if ((bits >> k & 1) == 0) continue;
                EXPECT_LT(x, image.width);
                EXPECT_LT(y, image.height);
                if (x < image.width && y < image.height) {
                    image.pixels[static_cast<std::size_t>(y * image.width + x)] = registers[current];
                }
            }
        }
    }
    return image;
}

std::vector<std::uint8_t> FromBase64(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        int digit;
        if (c >= 'A' && c <= 'Z') digit = c - 'A';
        else if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9') digit = c - '0' + 52;
        else if (c == '+') digit = 62;
        else if (c == '/') digit = 63;
        else continue;
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(value >> bits));
        }
    }
    return bytes;
}

struct KittyImage {
    std::map<std::string, std::string> keys;  // of the first command
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

std::uint32_t BigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// An indexed PNG as a terminal reads it, into 24-bit colours: every chunk's
// CRC checked, the rows unfiltered (None and Up, the only filters written).
void DecodeIndexedPng(const std::vector<std::uint8_t>& png, KittyImage& image) {
    ASSERT_GE(png.size(), 8u);
    ASSERT_EQ(std::string(png.begin(), png.begin() + 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::vector<std::uint8_t> palette, packed;
    bool ended = false;
    for (std::size_t at = 8; at + 12 <= png.size() && !ended;) {
        const std::size_t length = BigEndian(png, at);
        ASSERT_LE(at + 12 + length, png.size());
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const std::uint8_t* data = png.data() + at + 8;
        EXPECT_EQ(crc32(0, png.data() + at + 4, static_cast<uInt>(length + 4)), BigEndian(png, at + 8 + length))
            << type;
        if (type == "IHDR") {
            ASSERT_EQ(length, 13u);
            image.width = static_cast<int>(BigEndian(png, at + 8));
            image.height = static_cast<int>(BigEndian(png, at + 12));
            EXPECT_EQ(data[8], 8) << "8 bits";
            EXPECT_EQ(data[9], 3) << "indexed";
            EXPECT_EQ(data[12], 0) << "not interlaced";
        } else if (type == "PLTE") {
            palette.assign(data, data + length);
        } else if (type == "IDAT") {
            packed.insert(packed.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    EXPECT_TRUE(ended);
    const auto width = static_cast<std::size_t>(image.width);
    std::vector<std::uint8_t> rows((width + 1) * static_cast<std::size_t>(image.height));
    uLongf size = static_cast<uLongf>(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    ASSERT_EQ(size, rows.size());
    std::vector<std::uint8_t> above(width, 0), line(width);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = &rows[static_cast<std::size_t>(y) * (width + 1)];
        ASSERT_TRUE(row[0] == 0 || row[0] == 2) << "filter " << int{row[0]} << " in row " << y;
        for (std::size_t x = 0; x < width; ++x)
            line[x] = static_cast<std::uint8_t>(row[x + 1] + (row[0] == 2 ? above[x] : 0));
        for (const std::uint8_t index : line) {
            ASSERT_LT(std::size_t{index} * 3 + 2, palette.size());
            image.rgb.insert(image.rgb.end(), palette.begin() + index * 3, palette.begin() + index * 3 + 3);
        }
        above = line;
    }
}

KittyImage DecodeKitty(const std::string& text) {
    KittyImage image;
    std::string data;
    const std::regex command("\x1b_G([^;]*);([^\x1b]*)\x1b\\\\");
    bool first = true, last = false;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), command); it != std::sregex_iterator(); ++it) {
        EXPECT_FALSE(last) << "a chunk after the last";
        const std::string keys = (*it)[1];
        std::map<std::string, std::string> parsed;
        const std::regex pair("([a-zA-Z])=([^,]*)");
        for (auto p = std::sregex_iterator(keys.begin(), keys.end(), pair); p != std::sregex_iterator(); ++p) {
            parsed[(*p)[1]] = (*p)[2];
        }
        if (first) image.keys = parsed;
        first = false;
        last = parsed["m"] == "0";
        const std::string chunk = (*it)[2];
        EXPECT_LE(chunk.size(), 4096u);
        data += chunk;
    }
    EXPECT_TRUE(last);
    const std::vector<std::uint8_t> packed = FromBase64(data);
    if (image.keys["f"] == "100") {
        DecodeIndexedPng(packed, image);
        EXPECT_EQ(std::to_string(image.width), image.keys["s"]);
        EXPECT_EQ(std::to_string(image.height), image.keys["v"]);
        return image;
    }
    image.width = std::stoi(image.keys["s"]);
    image.height = std::stoi(image.keys["v"]);
    uLongf size = static_cast<uLongf>(image.width * image.height * 3);
    image.rgb.resize(size);
    EXPECT_EQ(uncompress(image.rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    EXPECT_EQ(size, image.rgb.size());
    return image;
}

TEST(SixelPercentTest, EveryLevelComesBackAsTheWindowShowsIt) {
    for (int level = 0; level < 64; ++level) {
        const int wanted = Expand6To8(level);
        const int percent = SixelPercent(static_cast<std::uint8_t>(wanted));
        ASSERT_GE(percent, 0);
        ASSERT_LE(percent, 100);
        // No other percent comes back nearer, and this one is within the percent's own precision.
        for (int other = 0; other <= 100; ++other) {
            EXPECT_LE(std::abs(percent * 255 - wanted * 100), std::abs(other * 255 - wanted * 100)) << level;
        }
        EXPECT_LE(std::abs((percent * 255 + 50) / 100 - wanted), 1) << level;
        if (level > 0) {
            EXPECT_GT(percent, SixelPercent(Expand6To8(level - 1))) << "levels stay apart: " << level;
        }
    }
}

TEST(PixelLayoutTest, TheLargestWholeScaleThatFitsCentred) {
    struct Case {
        int columns, rows, pixelWidth, pixelHeight;
        bool offsets;
        PixelLayout expected;
    };
    const Case cases[] = {
        // kitty, 1000 x 780 in cells of 10 x 20 (100 x 39): 960 x 720 at 20, 30 px in.
        {100, 39, 1000, 780, true, {10, 20, 960, 720, 2, 1, 0, 10, 3}},
        // The same for sixel: on the nearest cell's corner (30 px down rounds to 40).
        {100, 39, 1000, 780, false, {10, 20, 960, 720, 2, 2, 0, 0, 3}},
        // 1600 x 1200 exactly: five times, nothing around it.
        {200, 75, 1600, 1200, true, {8, 16, 1600, 1200, 0, 0, 0, 0, 5}},
        // Pixels beyond the last whole cell do not count: 640 x 384 holds 1.5 x, not 2 x.
        {80, 24, 645, 390, true, {8, 16, 512, 384, 8, 0, 0, 0, 1}},
        // Below 320 x 240: the 4:3 shape as large as it fits.
        {40, 12, 320, 192, true, {8, 16, 256, 192, 4, 0, 0, 0, 1}},
        // Konsole's default 110 x 28 in 882 x 476: 2 x misses by 4 rows, so the
        // largest 4:3 picture instead of 1 x, a quarter of the area.
        {110, 28, 882, 476, true, {8, 17, 634, 476, 15, 0, 3, 0, 1}},
        {110, 28, 882, 476, false, {8, 17, 634, 476, 15, 0, 0, 0, 1}},
        // Just 1.5 x: 480 x 360 fits.
        {60, 24, 480, 360, true, {8, 15, 480, 360, 0, 0, 0, 0, 1}},
        // Short of 1.5 x: the whole scale 1 stays.
        {56, 21, 448, 336, true, {8, 16, 320, 240, 8, 3, 0, 0, 1}},
        // 2 x or more keeps the whole scale, though a larger picture would fit.
        {120, 35, 960, 700, true, {8, 20, 640, 480, 20, 5, 0, 10, 2}},
        // Nine times at most (a 4K screen's 2880 x 2160), centred in a larger area.
        {80, 24, 8000, 6000, true, {100, 250, 2880, 2160, 25, 7, 60, 170, 9}},
        {80, 24, 8000, 6000, false, {100, 250, 2880, 2160, 26, 8, 0, 0, 9}},
    };
    for (const Case& c : cases) {
        const PixelLayout got = LayOutPixels(c.columns, c.rows, c.pixelWidth, c.pixelHeight, c.offsets);
        SCOPED_TRACE(std::to_string(c.pixelWidth) + "x" + std::to_string(c.pixelHeight));
        EXPECT_EQ(got.cellWidth, c.expected.cellWidth);
        EXPECT_EQ(got.cellHeight, c.expected.cellHeight);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        EXPECT_EQ(got.column, c.expected.column);
        EXPECT_EQ(got.row, c.expected.row);
        EXPECT_EQ(got.offsetX, c.expected.offsetX);
        EXPECT_EQ(got.offsetY, c.expected.offsetY);
        EXPECT_EQ(got.factor, c.expected.factor);
        // Always inside the text area.
        EXPECT_LE(got.column * got.cellWidth + got.offsetX + got.width, c.columns * got.cellWidth);
        EXPECT_LE(got.row * got.cellHeight + got.offsetY + got.height, c.rows * got.cellHeight);
    }
    EXPECT_EQ(LayOutPixels(80, 24, 0, 0, true).width, 0) << "no pixel size, no picture";
}

// Scaled by less than 2, nearest neighbour: each line and column of the
// screen becomes one of two sizes, never a blend.
TEST(IndexedPictureTest, BetweenWholeScalesEachPixelIsOneOfTwoSizes) {
    VgaScreen screen;
    for (int x = 0; x < 320; ++x) screen.FillBox(x, 0, x, 199, x % 2 == 0 ? 1 : 2);
    const IndexedPicture across = ScaleIndexed(screen, 634, 476);
    std::vector<int> widths;
    for (int x = 0, run = 1; x < 634; ++x, ++run) {
        if (x + 1 == 634 || across.At(x + 1, 0) != across.At(x, 0)) {
            widths.push_back(run);
            run = 0;
        }
    }
    EXPECT_EQ(widths.size(), 320u);
    EXPECT_EQ(*std::min_element(widths.begin(), widths.end()), 1);
    EXPECT_EQ(*std::max_element(widths.begin(), widths.end()), 2);
    for (int y = 0; y < 476; ++y) ASSERT_EQ(across.At(0, y), 1) << "no colour made that the palette lacks";
}

TEST(IndexedPictureTest, EachPixelShowsTheAttributeAtItsCentre) {
    VgaScreen screen;
    PaintTestScreen(screen);
    const IndexedPicture picture = ScaleIndexed(screen, 960, 720);  // 3 x 3.6
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 960; x += 13) {
            ASSERT_EQ(picture.At(x, y), screen.Pixel(x / 3, (2 * y + 1) * 200 / 1440)) << x << "," << y;
        }
    }
    const PixelRows rows = RowsShowingScreenLines(720, 88, 95);  // the text row 12
    EXPECT_EQ(rows.first, (88 * 1440 + 199) / 400);
    for (int y = rows.first - 1; y <= rows.end; ++y) {
        const int line = (2 * y + 1) * 200 / 1440;
        EXPECT_EQ(y >= rows.first && y < rows.end, line >= 88 && line <= 95) << y;
    }
}

// Every size a terminal may ask for, smaller than the screen, between whole
// scales, odd and past a 4K screen: each pixel the screen's at its centre,
// the rows stored no more than the screen's lines, and the spans of equal
// columns covering the width with one attribute each.
TEST(IndexedPictureTest, EverySizeShowsTheScreenPixelForPixel) {
    VgaScreen screen;
    PaintTestScreen(screen);
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1, 1},
                                                                        {256, 192},
                                                                        {320, 200},
                                                                        {512, 384},
                                                                        {634, 476},
                                                                        {959, 721},
                                                                        {961, 600},
                                                                        {1000, 750},
                                                                        {2880, 2160},
                                                                        {4000, 2400}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const IndexedPicture picture = ScaleIndexed(screen, width, height);
        ASSERT_EQ(picture.width, width);
        ASSERT_EQ(picture.height, height);
        EXPECT_LE(picture.pixels.size(), static_cast<std::size_t>(width) * std::min(height, VgaScreen::kHeight));
        int spanned = 0;
        for (const int span : picture.spans) {
            ASSERT_GT(span, 0);
            for (int y = 0; y < height; ++y) {
                for (int x = spanned + 1; x < spanned + span; ++x)
                    ASSERT_EQ(picture.At(x, y), picture.At(spanned, y)) << "span at " << spanned << ", row " << y;
            }
            spanned += span;
        }
        EXPECT_EQ(spanned, width);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(picture.At(x, y), ScaledAttribute(screen, width, height, x, y)) << x << "," << y;
        }
    }
    // No room: nothing to show, nothing stored.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{0, 200}, {320, 0}, {-1, 5}}) {
        const IndexedPicture picture = ScaleIndexed(screen, width, height);
        EXPECT_EQ(picture.width * picture.height, 0);
        EXPECT_TRUE(picture.pixels.empty());
    }
}

TEST(SixelPictureTest, DecodesToThePictureInThePalettesColours) {
    VgaScreen screen;
    PaintTestScreen(screen);
    const IndexedPicture picture = ScaleIndexed(screen, 640, 480);
    const PaletteColours colours = ColoursOf(screen);
    for (const auto& [first, end] : std::vector<std::pair<int, int>>{{0, 480}, {100, 117}, {479, 480}}) {
        std::string out;
        EncodeSixel(picture, first, end, colours, out);
        const Decoded decoded = DecodeSixel(out);
        ASSERT_EQ(decoded.width, 640);
        ASSERT_EQ(decoded.height, end - first);
        int differing = 0;
        for (int y = first; y < end; ++y) {
            for (int x = 0; x < 640; ++x) {
                const std::uint32_t want = colours[picture.At(x, y)];
                const std::uint32_t got = decoded.pixels[static_cast<std::size_t>((y - first) * 640 + x)];
                for (int shift : {0, 8, 16}) {
                    if (std::abs(static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF)) >
                        1) {
                        ++differing;
                    }
                }
                if (got >> 24) ++differing;  // left unpainted
            }
        }
        EXPECT_EQ(differing, 0) << first << "-" << end;
    }
}

// A large part goes as an indexed PNG, a small one (a star's patch) as its
// colours deflated; either way it decodes to the picture's own colours.
TEST(KittyPictureTest, DecodesToThePictureInThePalettesColours) {
    VgaScreen screen;
    PaintTestScreen(screen);
    const PaletteColours colours = ColoursOf(screen);
    struct Case {
        int width, height, firstRow, endRow;
        const char* format;
    };
    // Whole scales and odd ones, a part starting inside the rows of one
    // line, a 4K screen's picture and a larger one.
    for (const Case& c :
         {Case{1280, 960, 40, 960, "100"},  // big enough for many chunks
          Case{512, 384, 0, 384, "100"}, Case{959, 721, 5, 720, "100"}, Case{2880, 2160, 0, 2160, "100"},
          Case{4000, 2400, 7, 2400, "100"}, Case{96, 60, 3, 58, "24"}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const IndexedPicture picture = ScaleIndexed(screen, c.width, c.height);
        std::string out;
        EncodeKitty(picture, c.firstRow, c.endRow, colours, {2, 3, 7, 1}, out);
        const KittyImage image = DecodeKitty(out);
        EXPECT_EQ(image.keys.at("a"), "T");
        EXPECT_EQ(image.keys.at("f"), c.format);
        EXPECT_EQ(image.keys.count("o"), std::string(c.format) == "24" ? 1u : 0u) << "o=z only for colours";
        EXPECT_EQ(image.keys.at("q"), "2") << "no answer may come back as keys";
        EXPECT_EQ(image.keys.at("C"), "1") << "the cursor stays";
        EXPECT_EQ(image.keys.at("i"), "2");
        EXPECT_EQ(image.keys.at("X"), "3");
        EXPECT_EQ(image.keys.at("Y"), "7");
        EXPECT_EQ(image.keys.at("z"), "1");
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.endRow - c.firstRow);
        ASSERT_EQ(image.rgb.size(), static_cast<std::size_t>(image.width * image.height * 3));
        for (int y = c.firstRow; y < c.endRow; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::uint32_t want = colours[ScaledAttribute(screen, c.width, c.height, x, y)];
                const std::size_t at = static_cast<std::size_t>(((y - c.firstRow) * c.width + x) * 3);
                const std::uint32_t got =
                    (std::uint32_t{image.rgb[at]} << 16) | (std::uint32_t{image.rgb[at + 1]} << 8) | image.rgb[at + 2];
                ASSERT_EQ(got, want) << x << "," << y;
            }
        }
    }
}

// The PNG's own deflate stream, read back by zlib: runs that end one or two
// bytes past a longest match, rows like the one above and rows unlike it,
// random bytes with no runs, and one pixel.
TEST(IndexedPngTest, EveryPictureComesBackWhole) {
    PaletteColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<std::uint32_t>(i * 0x010307) & 0xFFFFFF;
    std::uint32_t seed = 7;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (const int width : {1, 2, 3, 4, 258, 259, 260, 261, 262, 517, 700}) {
        for (const char* pattern : {"random", "runs", "repeated rows"}) {
            SCOPED_TRACE(std::to_string(width) + " wide, " + pattern);
            const int height = 9;
            IndexedPicture picture{
                width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height)), {}, {}};
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const std::string kind = pattern;
                    const std::uint8_t value = kind == "random" ? static_cast<std::uint8_t>(next())
                                               : kind == "runs" ? static_cast<std::uint8_t>(x / (1 + y % 4) % 3)
                                                                : static_cast<std::uint8_t>(y / 3 * 5 + x / 7);
                    picture.pixels[static_cast<std::size_t>(y * width + x)] = value;
                }
            }
            KittyImage image;
            DecodeIndexedPng(
                [&] {
                    const std::string png = IndexedPng(picture, 1, height, colours);
                    return std::vector<std::uint8_t>(png.begin(), png.end());
                }(),
                image);
            ASSERT_EQ(image.width, width);
            ASSERT_EQ(image.height, height - 1);
            for (int y = 1; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const std::size_t at = static_cast<std::size_t>(((y - 1) * width + x) * 3);
                    const std::uint32_t got = (std::uint32_t{image.rgb[at]} << 16) |
                                              (std::uint32_t{image.rgb[at + 1]} << 8) | image.rgb[at + 2];
                    ASSERT_EQ(got, colours[picture.At(x, y)]) << x << "," << y;
                }
            }
        }
    }
}

// Pictures given as stored rows and spans: a stored row shown again after
// another (not the row above), rows shown twice running, spans one
// attribute across, and runs longer than the Adler-32's modulus (65521),
// whose sums are worked out whole.
TEST(IndexedPngTest, StoredRowsAndSpansComeBackWhole) {
    PaletteColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<std::uint32_t>(i * 0x070301) & 0xFFFFFF;
    struct Case {
        std::vector<int> spans;
        std::vector<int> rowOf;
        int storedRows;
        int firstRow;
    };
    const Case cases[] = {
        {{3, 1, 250, 7}, {0, 0, 1, 0, 1, 1, 2}, 3, 0},
        {{1, 1, 1}, {0, 1, 1, 1, 0}, 2, 2},
        {{70000, 1, 70000}, {0, 0, 1, 2, 2, 2}, 3, 1},
        {{140001}, {0, 1, 1}, 2, 0},
    };
    std::uint32_t seed = 11;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, static_cast<std::uint8_t>(seed >> 16); };
    for (const Case& c : cases) {
        int width = 0;
        for (const int span : c.spans) width += span;
        SCOPED_TRACE(std::to_string(width) + " wide, " + std::to_string(c.spans.size()) + " spans");
        // Each stored row one attribute a span; the same attribute in two
        // spans side by side in the first row, so runs cross spans too.
        std::vector<std::vector<std::uint8_t>> attributes(static_cast<std::size_t>(c.storedRows));
        for (int row = 0; row < c.storedRows; ++row) {
            for (std::size_t span = 0; span < c.spans.size(); ++span)
                attributes[static_cast<std::size_t>(row)].push_back(row == 0 && span > 0 ? attributes[0][0] : next());
        }
        IndexedPicture picture{width, static_cast<int>(c.rowOf.size()), {}, c.rowOf, c.spans};
        for (const auto& row : attributes) {
            for (std::size_t span = 0; span < c.spans.size(); ++span)
                picture.pixels.insert(picture.pixels.end(), static_cast<std::size_t>(c.spans[span]), row[span]);
        }
        KittyImage image;
        const std::string png = IndexedPng(picture, c.firstRow, picture.height, colours);
        DecodeIndexedPng(std::vector<std::uint8_t>(png.begin(), png.end()), image);
        ASSERT_EQ(image.width, width);
        ASSERT_EQ(image.height, picture.height - c.firstRow);
        for (int y = c.firstRow; y < picture.height; ++y) {
            const auto& row = attributes[static_cast<std::size_t>(c.rowOf[static_cast<std::size_t>(y)])];
            int x = 0;
            for (std::size_t span = 0; span < c.spans.size(); ++span) {
                for (const int end = x + c.spans[span]; x < end; ++x) {
                    const std::size_t at = static_cast<std::size_t>(((y - c.firstRow) * width + x) * 3);
                    const std::uint32_t got = (std::uint32_t{image.rgb[at]} << 16) |
                                              (std::uint32_t{image.rgb[at + 1]} << 8) | image.rgb[at + 2];
                    ASSERT_EQ(got, colours[row[span]]) << x << "," << y;
                }
            }
        }
    }
}

// The rows a sixel or kitty image of the writer's output covers, from its own header.
int ImageHeight(const std::string& out, GraphicsMode mode) {
    std::smatch match;
    if (mode == GraphicsMode::kSixel) {
        EXPECT_TRUE(std::regex_search(out, match, std::regex("\"1;1;[0-9]+;([0-9]+)")));
    } else {
        EXPECT_TRUE(std::regex_search(out, match, std::regex("v=([0-9]+)")));
    }
    return match.empty() ? -1 : std::stoi(match[1]);
}

// A mode with the name its tests go by (a type of this file's own, so that
// its printer is the only one).
struct ModeCase {
    GraphicsMode mode;
    const char* name;
};
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class PixelWriterTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PixelWriterTest, AStarSendsItsRowsAndANewPaletteTheWhole) {
    const GraphicsMode mode = GetParam().mode;
    VgaScreen screen;
    PaintTestScreen(screen);
    PixelWriter writer(mode);
    const PixelLayout layout = LayOutPixels(100, 39, 1000, 780, mode == GraphicsMode::kKitty);
    std::string out;
    writer.Update(screen, layout, out);
    EXPECT_EQ(ImageHeight(out, mode), 720);
    EXPECT_NE(out.find("\x1b[" + std::to_string(layout.row + 1) + ";" + std::to_string(layout.column + 1) + "H"),
              std::string::npos);

    out.clear();
    writer.Update(screen, layout, out);
    EXPECT_EQ(out, "") << "nothing changed, nothing sent";

    // A star on text row 14 (lines 104 to 111): 8 lines are 28.8 rows at 3.6 a line.
    screen.MoveTextCursor(14, 10);
    screen.WriteText("*", false);
    writer.Update(screen, layout, out);
    const PixelRows rows = RowsShowingScreenLines(720, 104, 111);
    const int height = ImageHeight(out, mode);
    EXPECT_GE(height, rows.end - rows.first);
    // A sixel image covers whole cells: up to one cell more above and below.
    const bool sixel = mode == GraphicsMode::kSixel;
    EXPECT_LE(height, rows.end - rows.first + (sixel ? 2 * (layout.cellHeight - 1) : 0));
    if (sixel) {
        EXPECT_EQ(height % layout.cellHeight, 0);
    }
    const int top = sixel ? (layout.offsetY + rows.first) / layout.cellHeight * layout.cellHeight
                          : layout.offsetY + rows.end - height;
    EXPECT_NE(out.find("\x1b[" + std::to_string(layout.row + 1 + top / layout.cellHeight) + ";"), std::string::npos);
    if (mode == GraphicsMode::kKitty) {
        EXPECT_NE(out.find("Y=" + std::to_string(top % layout.cellHeight)), std::string::npos);
    }
    EXPECT_LT(out.size(), 12000u);

    // A second star: for kitty one patch over both, replacing the last.
    out.clear();
    screen.MoveTextCursor(14, 12);
    screen.WriteText("*", false);
    writer.Update(screen, layout, out);
    if (mode == GraphicsMode::kKitty) {
        EXPECT_NE(out.find(KittyDelete(2)), std::string::npos);
    }

    // A new palette: the whole picture again, and the patch gone.
    out.clear();
    screen.SetPaletteEntry(255, PackedColour::FromComponents(1, 2, 3));
    writer.Update(screen, layout, out);
    EXPECT_EQ(ImageHeight(out, mode), 720);
    if (mode == GraphicsMode::kKitty) {
        EXPECT_NE(out.find(KittyDelete(2)), std::string::npos);
    }
}

// The text area as a terminal shows it: each image the writer sends painted
// where its cursor move and offsets put it. A kitty patch stands over the
// picture and covers the patch it replaces, so painting it is what is seen.
struct TextArea {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    int widestImage = 0;  // of the last output drawn
    // As mlterm: a sixel image is shown as the cells it covers, and the rest
    // of a cell it covers in part is painted in this colour.
    std::optional<std::uint32_t> cellBackground;

    void Draw(const std::string& out, const PixelLayout& layout, GraphicsMode mode) {
        const std::regex move("\x1b\\[([0-9]+);([0-9]+)H");
        std::vector<std::smatch> moves;
        for (auto it = std::sregex_iterator(out.begin(), out.end(), move); it != std::sregex_iterator(); ++it) {
            moves.push_back(*it);
        }
        widestImage = 0;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const std::size_t from = static_cast<std::size_t>(moves[i].position(0) + moves[i].length(0));
            const std::size_t to =
                i + 1 < moves.size() ? static_cast<std::size_t>(moves[i + 1].position(0)) : out.size();
            const std::string image = out.substr(from, to - from);
            int x = (std::stoi(moves[i][2]) - 1) * layout.cellWidth;
            int y = (std::stoi(moves[i][1]) - 1) * layout.cellHeight;
            if (mode == GraphicsMode::kSixel) {
                const Decoded decoded = DecodeSixel(image);
                Paint(x, y, decoded.width, decoded.height, [&](int at) { return decoded.pixels[at]; });
                if (cellBackground) {
                    const auto wholeCells = [](int start, int size, int cell, int limit) {
                        return std::min((start + size + cell - 1) / cell * cell, limit) - start;
                    };
                    const int w = wholeCells(x, decoded.width, layout.cellWidth, width);
                    const int h = wholeCells(y, decoded.height, layout.cellHeight, height);
                    Paint(x + decoded.width, y, w - decoded.width, h, [&](int) { return *cellBackground; });
                    Paint(x, y + decoded.height, decoded.width, h - decoded.height,
                          [&](int) { return *cellBackground; });
                }
            } else {
                const KittyImage decoded = DecodeKitty(image);
                x += decoded.keys.count("X") ? std::stoi(decoded.keys.at("X")) : 0;
                y += decoded.keys.count("Y") ? std::stoi(decoded.keys.at("Y")) : 0;
                Paint(x, y, decoded.width, decoded.height, [&](int at) {
                    const std::size_t c = static_cast<std::size_t>(at) * 3;
                    return (std::uint32_t{decoded.rgb[c]} << 16) | (std::uint32_t{decoded.rgb[c + 1]} << 8) |
                           decoded.rgb[c + 2];
                });
            }
        }
    }

    template <typename Colour>
    void Paint(int x, int y, int w, int h, Colour colour) {
        widestImage = std::max(widestImage, w);
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
                ASSERT_LT(x + column, width);
                ASSERT_LT(y + row, height);
                const std::uint32_t c = colour(row * w + column);
                if (c >> 24) continue;  // a sixel pixel left unpainted
                pixels[static_cast<std::size_t>((y + row) * width + x + column)] = c;
            }
        }
    }

    // Pixels of the picture's place that do not show `screen`'s colours (within one step).
    int Differing(const VgaScreen& screen, const PixelLayout& layout) const {
        const PaletteColours colours = ColoursOf(screen);
        const int left = layout.column * layout.cellWidth + layout.offsetX;
        const int top = layout.row * layout.cellHeight + layout.offsetY;
        int differing = 0;
        for (int y = 0; y < layout.height; ++y) {
            for (int x = 0; x < layout.width; ++x) {
                const std::uint32_t want = colours[ScaledAttribute(screen, layout.width, layout.height, x, y)];
                const std::uint32_t got = pixels[static_cast<std::size_t>((top + y) * width + left + x)];
                for (int shift : {0, 8, 16, 24}) {
                    if (std::abs(static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF)) >
                        1) {
                        ++differing;
                        break;
                    }
                }
            }
        }
        return differing;
    }
};

TEST_P(PixelWriterTest, WhatIsSentShowsTheScreenAfterEveryChangeAndAStarOnlyNearIt) {
    const GraphicsMode mode = GetParam().mode;
    const bool sixel = mode == GraphicsMode::kSixel;
    struct Area {
        int columns, rows, pixelWidth, pixelHeight;
    };
    // A 4K screen's picture, 2880 x 2160, as kitty gets it at 4000 x 2400 px
    // (sixel's encoder is measured at such sizes, not drawn here).
    std::vector<Area> areas{{100, 39, 1000, 780}};
    if (!sixel) areas.push_back({500, 200, 4000, 2400});
    for (const Area& size : areas) {
        SCOPED_TRACE(std::to_string(size.pixelWidth) + " x " + std::to_string(size.pixelHeight) + " px");
        VgaScreen screen;
        PaintTestScreen(screen);
        PixelWriter writer(mode);
        const PixelLayout layout = LayOutPixels(size.columns, size.rows, size.pixelWidth, size.pixelHeight, !sixel);
        TextArea area{
            size.pixelWidth, size.pixelHeight,
            std::vector<std::uint32_t>(static_cast<std::size_t>(size.pixelWidth * size.pixelHeight), 0xFF000000u), 0,
            std::nullopt};
        if (sixel) area.cellBackground = 0xFFFFFF;
        std::string out;
        writer.Update(screen, layout, out);
        area.Draw(out, layout, mode);
        EXPECT_EQ(area.Differing(screen, layout), 0) << "the whole picture";

        // Stars at two places of one row, then one on another row. A sixel image
        // covers the star's text cell from the terminal cell it starts in; a kitty
        // patch covers every change since the whole picture, to the pixel.
        const int textCell = 8 * layout.factor;
        const struct {
            int row, column, widest;
        } stars[] = {{14, 10, sixel ? textCell + layout.cellWidth - 1 : textCell},
                     {14, 12, sixel ? textCell + layout.cellWidth - 1 : 3 * textCell},
                     {17, 30, sixel ? textCell + layout.cellWidth - 1 : 0}};
        for (const auto& star : stars) {
            out.clear();
            screen.MoveTextCursor(star.row, star.column);
            screen.WriteText("*", false);
            writer.Update(screen, layout, out);
            area.Draw(out, layout, mode);
            SCOPED_TRACE("a star at " + std::to_string(star.row) + "," + std::to_string(star.column));
            EXPECT_EQ(area.Differing(screen, layout), 0);
            if (star.widest > 0) {
                EXPECT_LE(area.widestImage, star.widest);
            }
            EXPECT_LT(area.widestImage, layout.width);
        }

        out.clear();
        screen.SetPaletteEntry(0, PackedColour::FromComponents(63, 0, 0));
        writer.Update(screen, layout, out);
        area.Draw(out, layout, mode);
        EXPECT_EQ(area.widestImage, layout.width) << "a new palette: the whole picture";
        EXPECT_EQ(area.Differing(screen, layout), 0);
    }
}

// The register definitions (`#N;2;R;G;B`) of a sixel output, by register.
std::map<int, std::string> SixelDefinitions(const std::string& out) {
    std::map<int, std::string> definitions;
    const std::regex definition("#([0-9]+);2;([0-9]+;[0-9]+;[0-9]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), definition); it != std::sregex_iterator(); ++it) {
        definitions[std::stoi((*it)[1])] = (*it)[2];
    }
    return definitions;
}

// A terminal whose sixel images share their registers (a VT340) recolours
// what it shows when a register is defined anew: within one palette, a
// register keeps its colour from image to image.
TEST(SixelRegistersTest, AColourKeepsItsRegisterWhileThePaletteStays) {
    VgaScreen screen;
    PaintTestScreen(screen);
    PixelWriter writer(GraphicsMode::kSixel);
    const PixelLayout layout = LayOutPixels(100, 39, 1000, 780, false);
    std::string out;
    writer.Update(screen, layout, out);
    std::map<int, std::string> known = SixelDefinitions(out);
    // Stars of a colour the picture did not hold yet, in two places, the second
    // somewhere else whose colours are numbered otherwise in an image of its own.
    screen.SetPaletteEntry(15, PackedColour::FromComponents(1, 62, 3));
    for (const auto& [row, column] : std::vector<std::pair<int, int>>{{14, 10}, {3, 2}}) {
        screen.MoveTextCursor(row, column);
        screen.WriteText("*", false);
        out.clear();
        writer.Update(screen, layout, out);
        if (row == 14) known = SixelDefinitions(out);  // the new palette: the whole picture, registers afresh
        for (const auto& [number, colour] : SixelDefinitions(out)) {
            const auto before = known.find(number);
            if (before != known.end()) {
                EXPECT_EQ(colour, before->second) << "register " << number << " redefined";
            }
            known[number] = colour;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PixelWriterTest,
                         ::testing::Values(ModeCase{GraphicsMode::kSixel, "Sixel"},
                                           ModeCase{GraphicsMode::kKitty, "Kitty"}));

}  // namespace
}  // namespace noctivor::backends::terminal::pixels
