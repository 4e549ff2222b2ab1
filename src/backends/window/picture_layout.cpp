#include "backends/window/picture_layout.h"

#include <algorithm>

namespace noctivor::backends::window {

namespace {
constexpr int kPictureWidth = 320;
constexpr int kShownHeight = 240;  // 200 lines in the 4:3 shape of the monitor
}  // namespace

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

}  // namespace noctivor::backends::window
