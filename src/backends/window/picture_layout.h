// Where the 320 x 200 picture stands in a window of any size. A VGA monitor
// shows the 200 lines as a 4:3 picture, so the picture fills 320k x 240k output
// pixels for the largest whole k that fits, centred, with black bars around it.
#pragma once

namespace noctivor::backends::window {

struct PictureLayout {
    // The rectangle the picture fills, in output pixels; empty when there is no room.
    int x = 0, y = 0, width = 0, height = 0;
    // The picture is made at 320 * factor x 240 * factor. That is the
    // rectangle itself, except in an output smaller than 320 x 240, where the
    // smallest picture is filtered down to it.
    int factor = 1;
};

PictureLayout LayOutPicture(int outputWidth, int outputHeight);

}  // namespace noctivor::backends::window
