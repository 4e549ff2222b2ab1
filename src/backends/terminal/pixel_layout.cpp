#include "backends/terminal/pixel_layout.h"

#include <algorithm>

namespace noctivor::backends::terminal {
namespace {

constexpr int kPictureWidth = 320;
constexpr int kShownHeight = 240;  // 200 lines in the 4:3 shape of the monitor

}  // namespace

PixelLayout LayOutPixels(int columns, int rows, int pixelWidth, int pixelHeight, bool offsetsInCell) {
    PixelLayout layout;
    if (columns <= 0 || rows <= 0 || pixelWidth < columns || pixelHeight < rows) return layout;
    layout.cellWidth = pixelWidth / columns;
    layout.cellHeight = pixelHeight / rows;
    // Whole cells only: the area a picture anchored to cells can cover.
    const int areaWidth = layout.cellWidth * columns, areaHeight = layout.cellHeight * rows;
    layout.factor = std::min(areaWidth / kPictureWidth, areaHeight / kShownHeight);
    if (layout.factor >= 1) {
        layout.width = kPictureWidth * layout.factor;
        layout.height = kShownHeight * layout.factor;
    } else if (areaWidth * 3 >= areaHeight * 4) {
        layout.height = areaHeight;
        layout.width = std::max(1, areaHeight * 4 / 3);
    } else {
        layout.width = areaWidth;
        layout.height = std::max(1, areaWidth * 3 / 4);
    }
    const int left = (areaWidth - layout.width) / 2, top = (areaHeight - layout.height) / 2;
    if (offsetsInCell) {
        layout.column = left / layout.cellWidth;
        layout.offsetX = left % layout.cellWidth;
        layout.row = top / layout.cellHeight;
        layout.offsetY = top % layout.cellHeight;
    } else {
        // The nearest cell that still leaves the picture inside the area.
        layout.column = std::min((left + layout.cellWidth / 2) / layout.cellWidth,
                                 (areaWidth - layout.width) / layout.cellWidth);
        layout.row = std::min((top + layout.cellHeight / 2) / layout.cellHeight,
                              (areaHeight - layout.height) / layout.cellHeight);
    }
    return layout;
}

}  // namespace noctivor::backends::terminal
