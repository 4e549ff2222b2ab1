#include "backends/terminal/pixels/indexed_picture.h"

#include <algorithm>
#include <cstring>

namespace noctivor::backends::terminal::pixels {
namespace {

constexpr int kWidth = platform::pc::VgaScreen::kWidth;
constexpr int kHeight = platform::pc::VgaScreen::kHeight;
// From this many columns a span on average, a stored row is made span by span.
constexpr int kWordSpans = 3;

// The source position whose span holds the centre of output position `at`.
int Source(int at, int outputSize, int sourceSize) {
    return static_cast<int>((static_cast<long>(2 * at + 1) * sourceSize) / (2L * outputSize));
}

}  // namespace

IndexedPicture ScaleIndexed(const platform::pc::VgaScreen& screen, int width, int height) {
    if (width <= 0 || height <= 0) return {std::max(width, 0), std::max(height, 0), {}, {}, {}};
    IndexedPicture picture{width, height, {}, std::vector<int>(static_cast<std::size_t>(height)), {}};
    // The columns showing each screen column, as spans (none for a column a
    // picture narrower than the screen leaves out).
    std::vector<int> spanSource;
    for (int x = 0; x < width; ++x) {
        const int source = Source(x, width, kWidth);
        if (!spanSource.empty() && spanSource.back() == source) {
            ++picture.spans.back();
        } else {
            spanSource.push_back(source);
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
    // Plain pointers and counts: stores of bytes could otherwise be taken to
    // change the vectors' own, which are then read again at every store.
    std::uint8_t* out = picture.pixels.data();
    const int* sources = spanSource.data();
    const int* widths = picture.spans.data();
    const std::size_t spans = spanSource.size();
    if (width < kWordSpans * static_cast<int>(spans)) {
        // Spans of one or two columns: each column looked up.
        std::vector<int> columns;
        for (std::size_t span = 0; span < spans; ++span)
            columns.insert(columns.end(), static_cast<std::size_t>(widths[span]), sources[span]);
        const int* column = columns.data();
        for (const int line : storedLines) {
            const std::uint8_t* from = &screen.pixels()[static_cast<std::size_t>(line * kWidth)];
            for (int x = 0; x < width; ++x) out[x] = from[column[x]];
            out += width;
        }
        return picture;
    }
    // Wider spans: each as one or a few word stores, in a buffer with room for
    // a whole word past the row's end, the row then copied.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(width) + sizeof(std::uint64_t));
    std::uint8_t* row = buffer.data();
    for (const int line : storedLines) {
        const std::uint8_t* from = &screen.pixels()[static_cast<std::size_t>(line * kWidth)];
        std::uint8_t* to = row;
        for (std::size_t span = 0; span < spans; ++span) {
            const std::uint64_t word = from[sources[span]] * 0x0101010101010101u;
            const auto length = static_cast<std::size_t>(widths[span]);
            for (std::size_t done = 0; done < length; done += sizeof word) std::memcpy(to + done, &word, sizeof word);
            to += length;
        }
        std::memcpy(out, row, static_cast<std::size_t>(width));
        out += width;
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
