#include "backends/terminal/pixels/pixel_layout.h"

#include <algorithm>

#include "platform/pc/monitor_picture.h"

namespace noctivor::backends::terminal::pixels {
namespace {

constexpr int kPictureWidth = 320, kShownHeight = 240;  // the monitor's 4:3 picture at scale 1
constexpr int kLargestFactor = 9;

}  // namespace

PixelLayout LayOutPixels(int columns, int rows, int pixelWidth, int pixelHeight, bool offsetsInCell) {
    PixelLayout layout;
    if (columns <= 0 || rows <= 0 || pixelWidth < columns || pixelHeight < rows) return layout;
    layout.cellWidth = pixelWidth / columns;
    layout.cellHeight = pixelHeight / rows;
    // Whole cells only: the area a picture anchored to cells can cover.
    const int areaWidth = layout.cellWidth * columns, areaHeight = layout.cellHeight * rows;
    // A picture larger than a 4K screen's (2880 x 2160) is drawn no larger:
    // each frame is made and sent whole, and past that it only costs memory.
    const int drawnWidth = std::min(areaWidth, kLargestFactor * kPictureWidth),
              drawnHeight = std::min(areaHeight, kLargestFactor * kShownHeight);
    platform::pc::PictureLayout picture = platform::pc::LayOutPicture(drawnWidth, drawnHeight);
    picture.x += (areaWidth - drawnWidth) / 2;
    picture.y += (areaHeight - drawnHeight) / 2;
    layout.width = picture.width;
    layout.height = picture.height;
    layout.factor = picture.factor;
    // Where the whole scale would be 1 but half as much again fits, the
    // largest 4:3 picture instead: nearest neighbour makes each of its pixels
    // one of two sizes, and a quarter of the area is not thrown away.
    if (picture.factor == 1 && areaWidth * 2 >= kPictureWidth * 3 && areaHeight * 2 >= kShownHeight * 3) {
        layout.height = std::min(areaHeight, areaWidth * 3 / 4);
        layout.width = layout.height * 4 / 3;
        picture.x = (areaWidth - layout.width) / 2;
        picture.y = (areaHeight - layout.height) / 2;
    }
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
