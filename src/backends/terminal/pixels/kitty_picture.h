// A picture of palette attributes as an image of the kitty graphics protocol,
// sent in chunks at the cursor: a large one as an indexed PNG (f=100), a
// small one as 24-bit colours, deflated (o=z).
#pragma once

#include <string>

#include "backends/terminal/pixels/indexed_picture.h"

namespace noctivor::backends::terminal::pixels {

struct KittyPlacement {
    int imageId = 1;
    int cellOffsetX = 0, cellOffsetY = 0;  // pixels into the cursor's cell
    int layer = 0;                         // z: a later patch stands above the picture
};

// Appends to `out` the commands that send rows [firstRow, endRow) of `picture`
// as image `placement.imageId` (an image of that id is replaced) and show it
// at the cursor, the cursor left where it is and no answer asked for.
void EncodeKitty(const IndexedPicture& picture, int firstRow, int endRow, const PaletteColours& colours,
                 const KittyPlacement& placement, std::string& out);

// Removes image `imageId` and what shows it.
std::string KittyDelete(int imageId);
// Removes every image this program showed.
std::string KittyDeleteAll();

}  // namespace noctivor::backends::terminal::pixels
