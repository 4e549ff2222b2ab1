#include "platform/pc/monitor_picture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace noctivor::platform::pc {
namespace {

constexpr int kPictureWidth = VgaScreen::kWidth;
constexpr int kShownHeight = 240;  // 200 lines in the 4:3 shape of the monitor

// Blends two colours byte by byte, `weight` fifths of the first.
std::uint32_t Blend(std::uint32_t first, std::uint32_t second, int weight) {
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const int a = static_cast<int>((first >> shift) & 0xFF);
        const int b = static_cast<int>((second >> shift) & 0xFF);
        result |= static_cast<std::uint32_t>((a * weight + b * (5 - weight) + 2) / 5) << shift;
    }
    return result;
}

}  // namespace

ColourLookup BuildColourLookup(const std::array<PackedColour, 256>& palette) {
    ColourLookup lookup{};
    for (std::size_t entry = 0; entry < palette.size(); ++entry) {
        const PackedColour colour = palette[entry];
        lookup[entry] = (std::uint32_t{Expand6To8(colour.red())} << 16) |
                        (std::uint32_t{Expand6To8(colour.green())} << 8) | Expand6To8(colour.blue());
    }
    return lookup;
}

PictureLayout LayOutPicture(int outputWidth, int outputHeight) {
    PictureLayout layout;
    if (outputWidth <= 0 || outputHeight <= 0) return layout;
    const int factor = std::min(outputWidth / kPictureWidth, outputHeight / kShownHeight);
    if (factor >= 1) {
        layout.factor = factor;
        layout.width = kPictureWidth * factor;
        layout.height = kShownHeight * factor;
    } else if (outputWidth * 3 >= outputHeight * 4) {
        layout.height = outputHeight;
        layout.width = std::max(1, outputHeight * 4 / 3);
    } else {
        layout.width = outputWidth;
        layout.height = std::max(1, outputWidth * 3 / 4);
    }
    layout.x = (outputWidth - layout.width) / 2;
    layout.y = (outputHeight - layout.height) / 2;
    return layout;
}

// In units of 1/(6 * factor) of a line, row r covers [5r, 5r + 5) and line i
// covers [6 * factor * i, 6 * factor * (i + 1)).
RowRange RowsShowingLines(int factor, int firstLine, int lastLine) {
    const int unitsPerLine = 6 * factor;
    const int first = unitsPerLine * firstLine / 5;
    const int end = (unitsPerLine * (lastLine + 1) - 1) / 5 + 1;
    return {first, std::min(end, kShownHeight * factor)};
}

void ScalePicture(const VgaScreen& screen, const ColourLookup& lookup, int factor, void* pixels, int pitchBytes) {
    ScalePictureRows(screen, lookup, factor, {0, kShownHeight * factor}, pixels, pitchBytes);
}

void ScalePictureRows(const VgaScreen& screen, const ColourLookup& lookup, int factor, RowRange rows, void* pixels,
                      int pitchBytes) {
    constexpr int kWidth = VgaScreen::kWidth;
    std::uint32_t line[kWidth];
    std::vector<std::uint32_t> row(static_cast<std::size_t>(kWidth * factor));
    auto* out = static_cast<std::uint8_t*>(pixels);
    for (int r = rows.first; r < rows.end; ++r, out += pitchBytes) {
        const int start = 5 * r;
        const int first = start / (6 * factor);
        const int firstEnd = 6 * factor * (first + 1);
        const std::uint8_t* top = &screen.pixels()[static_cast<std::size_t>(first * kWidth)];
        if (start + 5 <= firstEnd) {
            for (int x = 0; x < kWidth; ++x) line[x] = lookup[top[x]];
        } else {
            const std::uint8_t* bottom = top + kWidth;  // a straddling row never passes line 199
            const int weight = firstEnd - start;
            for (int x = 0; x < kWidth; ++x) line[x] = Blend(lookup[top[x]], lookup[bottom[x]], weight);
        }
        std::uint32_t* wide = row.data();
        for (int x = 0; x < kWidth; ++x) {
            for (int repeat = 0; repeat < factor; ++repeat) *wide++ = line[x];
        }
        std::memcpy(out, row.data(), row.size() * sizeof(std::uint32_t));  // rows need no alignment
    }
}

}  // namespace noctivor::platform::pc
