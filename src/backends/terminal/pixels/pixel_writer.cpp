#include "backends/terminal/pixels/pixel_writer.h"

#include <algorithm>
#include <cstring>

#include "backends/terminal/pixels/kitty_picture.h"
#include "backends/terminal/pixels/sixel_picture.h"

namespace noctivor::backends::terminal::pixels {
namespace {

constexpr int kPictureImage = 1;
constexpr int kPatchImage = 2;

void MoveTo(int row, int column, std::string& out) {
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// The smallest rectangle holding every pixel in which two pictures of one size
// (so with the same stored rows) differ.
PicturePart ChangedPart(const IndexedPicture& before, const IndexedPicture& after) {
    const int width = after.width;
    int top = after.height, end = 0, left = width, right = 0;
    // Rows showing one stored row are compared once.
    int lastBefore = -1, lastAfter = -1;
    bool lastDiffers = false;
    for (int y = 0; y < after.height; ++y) {
        if (before.StoredRow(y) == lastBefore && after.StoredRow(y) == lastAfter) {
            if (lastDiffers) end = y + 1;
            continue;
        }
        lastBefore = before.StoredRow(y);
        lastAfter = after.StoredRow(y);
        const std::uint8_t* was = before.Row(y);
        const std::uint8_t* is = after.Row(y);
        lastDiffers = std::memcmp(was, is, static_cast<std::size_t>(width)) != 0;
        if (!lastDiffers) continue;
        top = std::min(top, y);
        end = y + 1;
        int first = 0, last = width;
        while (was[first] == is[first]) ++first;
        while (was[last - 1] == is[last - 1]) --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (end == 0) return {};
    return {left, top, right - left, end - top};
}

int RoundUp(int value, int step) { return (value + step - 1) / step * step; }

PicturePart Union(const PicturePart& a, const PicturePart& b) {
    const int left = std::min(a.left, b.left), top = std::min(a.top, b.top);
    const int right = std::max(a.left + a.width, b.left + b.width);
    const int end = std::max(a.top + a.height, b.top + b.height);
    return {left, top, right - left, end - top};
}

}  // namespace

PaletteColours ColoursOf(const platform::pc::VgaScreen& screen) {
    return platform::pc::BuildColourLookup(screen.palette());
}

std::string PixelWriter::EnterBytes() const { return mode_ == GraphicsMode::kSixel ? "\x1b[?8452h" : ""; }

std::string PixelWriter::LeaveBytes() const {
    return mode_ == GraphicsMode::kSixel ? "\x1b[2J\x1b[?8452l" : KittyDeleteAll();
}

std::string PixelWriter::ClearBytes() const {
    return mode_ == GraphicsMode::kKitty ? KittyDeleteAll() + "\x1b[0m\x1b[2J" : "\x1b[0m\x1b[2J";
}

void PixelWriter::SendPart(const IndexedPicture& picture, const PaletteColours& colours, const PixelLayout& layout,
                           const PicturePart& part, bool patch, std::string& out) {
    // A part starts at a cell plus an offset only the kitty protocol can give.
    const int left = layout.offsetX + part.left, top = layout.offsetY + part.top;
    MoveTo(layout.row + top / layout.cellHeight, layout.column + left / layout.cellWidth, out);
    // Only a part narrower than the picture needs a copy of its own.
    const bool fullRows = part.left == 0 && part.width == picture.width;
    const IndexedPicture piece = fullRows ? IndexedPicture{} : CropIndexed(picture, part);
    const IndexedPicture& source = fullRows ? picture : piece;
    const int firstRow = fullRows ? part.top : 0;
    const int endRow = firstRow + part.height;
    if (mode_ == GraphicsMode::kSixel) {
        EncodeSixel(source, firstRow, endRow, colours, sixelRegisters_, out);
        return;
    }
    const KittyPlacement placement{patch ? kPatchImage : kPictureImage, left % layout.cellWidth,
                                   top % layout.cellHeight, patch ? 1 : 0};
    EncodeKitty(source, firstRow, endRow, colours, placement, out);
}

void PixelWriter::Update(const platform::pc::VgaScreen& screen, const PixelLayout& layout, std::string& out) {
    if (layout.width <= 0 || layout.height <= 0) return;
    const PaletteColours colours = ColoursOf(screen);
    IndexedPicture picture = ScaleIndexed(screen, layout.width, layout.height);
    const bool whole =
        !shownValid_ || colours != shownColours_ || picture.width != shown_.width || picture.height != shown_.height;
    if (whole) {
        if (mode_ == GraphicsMode::kKitty && patch_.height > 0) out += KittyDelete(kPatchImage);
        patch_ = {};
        sixelRegisters_.Clear();
        SendPart(picture, colours, layout, {0, 0, picture.width, picture.height}, false, out);
    } else {
        PicturePart changed = ChangedPart(shown_, picture);
        if (changed.height == 0) return;
        if (mode_ == GraphicsMode::kSixel) {
            // A sixel image starts on a cell's corner: from there, the pixels
            // shown already are drawn again as they are.
            const int left = changed.left - (layout.offsetX + changed.left) % layout.cellWidth;
            const int top = changed.top - (layout.offsetY + changed.top) % layout.cellHeight;
            // Whole cells as far as the picture goes: mlterm shows an image
            // as cells and fills the rest of a cell it covers in part with
            // its background.
            const int right =
                std::min(RoundUp(changed.left + changed.width - left, layout.cellWidth) + left, picture.width);
            const int end =
                std::min(RoundUp(changed.top + changed.height - top, layout.cellHeight) + top, picture.height);
            changed = {left, top, right - left, end - top};
            SendPart(picture, colours, layout, changed, true, out);
        } else {
            // One patch for every change since the whole picture: a new image
            // under the same id replaces the last one.
            if (patch_.height > 0) {
                changed = Union(changed, patch_);
                out += KittyDelete(kPatchImage);
            }
            patch_ = changed;
            SendPart(picture, colours, layout, changed, true, out);
        }
    }
    shown_ = std::move(picture);
    shownColours_ = colours;
    shownValid_ = true;
}

}  // namespace noctivor::backends::terminal::pixels
