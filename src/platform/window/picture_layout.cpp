#include "platform/window/picture_layout.h"

#include <algorithm>

namespace noctivor::platform {

namespace {
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr int kShownHeight = 240;  // 200 lines in the 4:3 shape of the monitor
}  // namespace

PictureLayout LayOutPicture(int outputWidth, int outputHeight) {
    PictureLayout layout;
    if (outputWidth <= 0 || outputHeight <= 0) return layout;
    const int factor = std::min(outputWidth / kPictureWidth, outputHeight / kShownHeight);
    if (factor >= 1) {
        layout.width = kPictureWidth * factor;
        layout.height = kShownHeight * factor;
        layout.preScaleX = factor;
        // 240k / 200 = 6k / 5 lines per line, rounded up: filtering then only shrinks.
        layout.preScaleY = (6 * factor + 4) / 5;
    } else if (outputWidth * 3 >= outputHeight * 4) {
        // Smaller than 320 x 240: keep the shape, let the filter do the rest.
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

}  // namespace noctivor::platform
