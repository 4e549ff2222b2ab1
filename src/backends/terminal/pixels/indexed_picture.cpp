#include "backends/terminal/pixels/indexed_picture.h"

#include <algorithm>

namespace noctivor::backends::terminal::pixels {
namespace {

constexpr int kWidth = platform::pc::VgaScreen::kWidth;
constexpr int kHeight = platform::pc::VgaScreen::kHeight;

// The source position whose span holds the centre of output position `at`.
int Source(int at, int outputSize, int sourceSize) {
    return static_cast<int>((static_cast<long>(2 * at + 1) * sourceSize) / (2L * outputSize));
}

}  // namespace

IndexedPicture ScaleIndexed(const platform::pc::VgaScreen& screen, int width, int height) {
    IndexedPicture picture{width, height, {}, std::vector<int>(static_cast<std::size_t>(height)), {}};
    // The columns showing each screen column, as spans (none for a column a
    // picture narrower than the screen leaves out).
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const int source = Source(x, width, kWidth);
        columns[static_cast<std::size_t>(x)] = source;
        if (x > 0 && columns[static_cast<std::size_t>(x) - 1] == source) {
            ++picture.spans.back();
        } else {
            picture.spans.push_back(1);
        }
    }
    // Rows showing the same line are one stored row.
    std::vector<int> storedLines;
    for (int y = 0; y < height; ++y) {
        const int line = Source(y, height, kHeight);
        if (storedLines.empty() || storedLines.back() != line) storedLines.push_back(line);
        picture.rowOf[static_cast<std::size_t>(y)] = static_cast<int>(storedLines.size()) - 1;
    }
    picture.pixels.resize(static_cast<std::size_t>(width) * storedLines.size());
    std::uint8_t* out = picture.pixels.data();
    for (const int line : storedLines) {
        const std::uint8_t* from = &screen.pixels()[static_cast<std::size_t>(line * kWidth)];
        for (const int column : columns) *out++ = from[column];
    }
    return picture;
}

IndexedPicture CropIndexed(const IndexedPicture& picture, const PicturePart& part) {
    IndexedPicture piece{
        part.width, part.height, std::vector<std::uint8_t>(static_cast<std::size_t>(part.width * part.height)), {}, {}};
    for (int y = 0; y < part.height; ++y) {
        const std::uint8_t* from = picture.Row(part.top + y) + part.left;
        std::copy(from, from + part.width, piece.pixels.begin() + static_cast<std::ptrdiff_t>(y * part.width));
    }
    return piece;
}

PixelRows RowsShowingScreenLines(int height, int firstLine, int lastLine) {
    PixelRows rows{height, 0};
    // Rows are few enough to ask each one which line it shows.
    for (int y = 0; y < height; ++y) {
        const int line = Source(y, height, kHeight);
        if (line < firstLine || line > lastLine) continue;
        rows.first = std::min(rows.first, y);
        rows.end = y + 1;
    }
    if (rows.end == 0) rows.first = 0;
    return rows;
}

}  // namespace noctivor::backends::terminal::pixels
