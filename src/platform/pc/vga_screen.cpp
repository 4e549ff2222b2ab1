#include "platform/pc/vga_screen.h"

#include <algorithm>
#include <cstdlib>

#include "platform/pc/font8x8.h"
#include "platform/pc/vga_default_palette.h"
#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"

namespace noctivor::platform::pc {

namespace {

VgaScreen::PixelArray g_noPixels{};  // what a screen that keeps none shows: black

}  // namespace

VgaScreen::VgaScreen(Pixels pixels) : keepsPixels_(pixels == Pixels::kKept), palette_(VgaDefaultPalette()) {
    if (keepsPixels()) pixels_.fill(0);
}

const VgaScreen::PixelArray& VgaScreen::pixels() const { return keepsPixels() ? pixels_ : g_noPixels; }

void VgaScreen::EnterGraphicsMode() {
    if (keepsPixels()) pixels_.fill(0);
    palette_ = VgaDefaultPalette();
    cells_.fill(TextCell{});
    cursorRow_ = 1;
    cursorColumn_ = 1;
    inGraphicsMode_ = true;
    ++pixelVersion_;
    ++paletteVersion_;
}

void VgaScreen::RestoreMode() { inGraphicsMode_ = false; }

void VgaScreen::CheckAttribute(int attribute) {
    if (attribute < 0 || attribute > 255) services::Fail("Illegal function call", services::kPlaceScreen);
}

void VgaScreen::SetPaletteEntry(int attribute, PackedColour colour) {
    CheckAttribute(attribute);
    if (!colour.IsValid()) services::Fail("Illegal function call", services::kPlaceScreen);
    palette_[static_cast<std::size_t>(attribute)] = colour;
    ++paletteVersion_;
}

void VgaScreen::Plot(int x, int y, int attribute) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;  // clipped, as the BIOS does
    if (keepsPixels()) pixels_[Index(x, y)] = static_cast<std::uint8_t>(attribute);
    // A shape drawn into a text cell makes it a picture cell again.
    cells_[static_cast<std::size_t>((y / kCell) * kTextColumns + x / kCell)].isText = false;
}

void VgaScreen::HorizontalRun(int x1, int x2, int y, int attribute) {
    if (y < 0 || y >= kHeight) return;
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max(x1, 0);
    x2 = std::min(x2, kWidth - 1);
    if (x1 > x2) return;
    // As Plot for every point, a run at a time: the frame fills 64000 pixels.
    if (keepsPixels()) {
        std::fill(pixels_.begin() + static_cast<std::ptrdiff_t>(Index(x1, y)),
                  pixels_.begin() + static_cast<std::ptrdiff_t>(Index(x2, y)) + 1,
                  static_cast<std::uint8_t>(attribute));
    }
    for (int column = x1 / kCell; column <= x2 / kCell; ++column) {
        cells_[static_cast<std::size_t>((y / kCell) * kTextColumns + column)].isText = false;
    }
}

void VgaScreen::DrawLine(int x1, int y1, int x2, int y2, int attribute) {
    CheckAttribute(attribute);
    // Bresenham, every point including both ends; points off the screen are skipped.
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        Plot(x1, y1, attribute);
        if (x1 == x2 && y1 == y2) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x1 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y1 += sy;
        }
    }
    ++pixelVersion_;
}

void VgaScreen::DrawBox(int x1, int y1, int x2, int y2, int attribute) {
    CheckAttribute(attribute);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    HorizontalRun(x1, x2, y1, attribute);
    HorizontalRun(x1, x2, y2, attribute);
    for (int y = std::max(y1, 0); y <= std::min(y2, kHeight - 1); ++y) {
        Plot(x1, y, attribute);
        Plot(x2, y, attribute);
    }
    ++pixelVersion_;
}

void VgaScreen::FillBox(int x1, int y1, int x2, int y2, int attribute) {
    CheckAttribute(attribute);
    if (y1 > y2) std::swap(y1, y2);
    for (int y = std::max(y1, 0); y <= std::min(y2, kHeight - 1); ++y) HorizontalRun(x1, x2, y, attribute);
    ++pixelVersion_;
}

void VgaScreen::MoveTextCursor(int row, int column) {
    if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns)
        services::Fail("Illegal function call", services::kPlaceScreen);
    cursorRow_ = row;
    cursorColumn_ = column;
}

const VgaScreen::TextCell& VgaScreen::Cell(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * kTextColumns + (column - 1))];
}

void VgaScreen::ScrollUp() {
    if (keepsPixels()) {
        std::move(pixels_.begin() + kWidth * kCell, pixels_.end(), pixels_.begin());
        std::fill(pixels_.end() - kWidth * kCell, pixels_.end(), std::uint8_t{kTextBackground});
    }
    std::move(cells_.begin() + kTextColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kTextColumns, cells_.end(), TextCell{});
}

void VgaScreen::NewLine() {
    cursorColumn_ = 1;
    if (cursorRow_ == kTextRows) {
        ScrollUp();
    } else {
        ++cursorRow_;
    }
}

void VgaScreen::PutCharacter(std::uint8_t code) {
    if (keepsPixels()) {
        const auto& glyph = kFont8x8[code];
        const int left = (cursorColumn_ - 1) * kCell;
        const int top = (cursorRow_ - 1) * kCell;
        for (int row = 0; row < kCell; ++row) {
            for (int bit = 0; bit < kCell; ++bit) {
                const bool on = (glyph[static_cast<std::size_t>(row)] >> (7 - bit)) & 1u;
                pixels_[Index(left + bit, top + row)] =
                    static_cast<std::uint8_t>(on ? kTextAttribute : kTextBackground);
            }
        }
    }
    cells_[static_cast<std::size_t>((cursorRow_ - 1) * kTextColumns + (cursorColumn_ - 1))] = TextCell{true, code};
    if (cursorColumn_ == kTextColumns) {
        NewLine();
    } else {
        ++cursorColumn_;
    }
}

void VgaScreen::WriteText(const ByteString& text, bool lineEnd) {
    // A string that does not fit in the rest of the row starts on the next one,
    // unless the text position already stands at the start of a row.
    const int room = kTextColumns - cursorColumn_ + 1;
    if (static_cast<int>(text.size()) > room && cursorColumn_ != 1) NewLine();
    for (char byte : text) PutCharacter(CodeOf(byte));
    if (lineEnd) NewLine();
    ++pixelVersion_;
}

void VgaScreen::WriteConsoleText(const ByteString& text) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != ByteString::npos; start = end + 1) {
        WriteText(text.substr(start, end - start), true);
    }
    if (start < text.size()) WriteText(text.substr(start), false);
}

}  // namespace noctivor::platform::pc
