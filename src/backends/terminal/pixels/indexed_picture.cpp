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
    IndexedPicture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) columns[static_cast<std::size_t>(x)] = Source(x, width, kWidth);
    std::uint8_t* out = picture.pixels.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = &screen.pixels()[static_cast<std::size_t>(Source(y, height, kHeight) * kWidth)];
        // Rows showing the same line are equal: copied rather than sampled again.
        if (y > 0 && Source(y - 1, height, kHeight) == Source(y, height, kHeight)) {
            std::copy(out - width, out, out);
        } else {
            for (int x = 0; x < width; ++x) out[x] = line[columns[static_cast<std::size_t>(x)]];
        }
        out += width;
    }
    return picture;
}

IndexedPicture CropIndexed(const IndexedPicture& picture, const PicturePart& part) {
    IndexedPicture piece{part.width, part.height,
                         std::vector<std::uint8_t>(static_cast<std::size_t>(part.width * part.height))};
    for (int y = 0; y < part.height; ++y) {
        const auto from =
            picture.pixels.begin() + static_cast<std::ptrdiff_t>((part.top + y) * picture.width + part.left);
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
