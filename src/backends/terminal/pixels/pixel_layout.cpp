#include "backends/terminal/pixels/pixel_layout.h"

#include <algorithm>

#include "platform/pc/monitor_picture.h"

namespace noctivor::backends::terminal::pixels {

PixelLayout LayOutPixels(int columns, int rows, int pixelWidth, int pixelHeight, bool offsetsInCell) {
    PixelLayout layout;
    if (columns <= 0 || rows <= 0 || pixelWidth < columns || pixelHeight < rows) return layout;
    layout.cellWidth = pixelWidth / columns;
    layout.cellHeight = pixelHeight / rows;
    // Whole cells only: the area a picture anchored to cells can cover.
    const int areaWidth = layout.cellWidth * columns, areaHeight = layout.cellHeight * rows;
    const platform::pc::PictureLayout picture = platform::pc::LayOutPicture(areaWidth, areaHeight);
    layout.width = picture.width;
    layout.height = picture.height;
    layout.factor = picture.factor;
    if (offsetsInCell) {
        layout.column = picture.x / layout.cellWidth;
        layout.offsetX = picture.x % layout.cellWidth;
        layout.row = picture.y / layout.cellHeight;
        layout.offsetY = picture.y % layout.cellHeight;
    } else {
        // The nearest cell that still leaves the picture inside the area.
        layout.column = std::min((picture.x + layout.cellWidth / 2) / layout.cellWidth,
                                 (areaWidth - layout.width) / layout.cellWidth);
        layout.row = std::min((picture.y + layout.cellHeight / 2) / layout.cellHeight,
                              (areaHeight - layout.height) / layout.cellHeight);
    }
    return layout;
}

}  // namespace noctivor::backends::terminal::pixels
