#include "backends/terminal/pixel_writer.h"

#include <algorithm>
#include <cstring>

#include "backends/terminal/kitty_picture.h"
#include "backends/terminal/sixel_picture.h"

namespace noctivor::backends::terminal {
namespace {

constexpr int kPictureImage = 1;
constexpr int kPatchImage = 2;

void MoveTo(int row, int column, std::string& out) {
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

PaletteColours ColoursOf(const platform::pc::VgaScreen& screen) { return platform::pc::BuildColourLookup(screen.palette()); }

std::string PixelWriter::EnterBytes() const { return mode_ == GraphicsMode::kSixel ? "\x1b[?8452h" : ""; }

std::string PixelWriter::LeaveBytes() const {
    return mode_ == GraphicsMode::kSixel ? "\x1b[2J\x1b[?8452l" : KittyDeleteAll();
}

std::string PixelWriter::ClearBytes() const {
    return mode_ == GraphicsMode::kKitty ? KittyDeleteAll() + "\x1b[0m\x1b[2J" : "\x1b[0m\x1b[2J";
}

void PixelWriter::SendRows(const IndexedPicture& picture, const PaletteColours& colours, const PixelLayout& layout,
                           int firstRow, int endRow, bool patch, std::string& out) const {
    // Rows start at a cell's row plus an offset only the kitty protocol can give.
    const int top = layout.offsetY + firstRow;
    MoveTo(layout.row + top / layout.cellHeight, layout.column, out);
    if (mode_ == GraphicsMode::kSixel) {
        EncodeSixel(picture, firstRow, endRow, colours, out);
        return;
    }
    const KittyPlacement placement{patch ? kPatchImage : kPictureImage, layout.offsetX, top % layout.cellHeight,
                                   patch ? 1 : 0};
    EncodeKitty(picture, firstRow, endRow, colours, placement, out);
}

void PixelWriter::Update(const platform::pc::VgaScreen& screen, const PixelLayout& layout, std::string& out) {
    if (layout.width <= 0 || layout.height <= 0) return;
    const PaletteColours colours = ColoursOf(screen);
    IndexedPicture picture = ScaleIndexed(screen, layout.width, layout.height);
    const bool whole = !shownValid_ || colours != shownColours_ || picture.width != shown_.width ||
                       picture.height != shown_.height;
    if (whole) {
        if (mode_ == GraphicsMode::kKitty && patchEnd_ > patchFirst_) out += KittyDelete(kPatchImage);
        patchFirst_ = patchEnd_ = 0;
        SendRows(picture, colours, layout, 0, picture.height, false, out);
    } else {
        const std::size_t rowBytes = static_cast<std::size_t>(picture.width);
        auto rowDiffers = [&](int y) {
            const std::size_t at = static_cast<std::size_t>(y) * rowBytes;
            return std::memcmp(&picture.pixels[at], &shown_.pixels[at], rowBytes) != 0;
        };
        int first = 0;
        while (first < picture.height && !rowDiffers(first)) ++first;
        if (first == picture.height) return;
        int end = picture.height;
        while (!rowDiffers(end - 1)) --end;
        if (mode_ == GraphicsMode::kSixel) {
            // A sixel image starts on a cell's row: from there down, the rows
            // shown already are drawn again as they are.
            first -= (layout.offsetY + first) % layout.cellHeight;
            SendRows(picture, colours, layout, first, end, true, out);
        } else {
            // One patch for every change since the whole picture: a new image
            // under the same id replaces the last one.
            if (patchEnd_ > patchFirst_) {
                first = std::min(first, patchFirst_);
                end = std::max(end, patchEnd_);
                out += KittyDelete(kPatchImage);
            }
            patchFirst_ = first;
            patchEnd_ = end;
            SendRows(picture, colours, layout, first, end, true, out);
        }
    }
    shown_ = std::move(picture);
    shownColours_ = colours;
    shownValid_ = true;
}

}  // namespace noctivor::backends::terminal
