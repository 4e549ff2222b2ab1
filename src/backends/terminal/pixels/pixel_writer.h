// The bytes that bring a terminal drawing pixels (sixel or the kitty graphics
// protocol) from the picture it shows to the screen's: the whole picture after
// a change of palette or layout, else only the rectangle that changed.
#pragma once

#include <string>

#include "backends/terminal/pixels/graphics_mode.h"
#include "backends/terminal/pixels/indexed_picture.h"
#include "backends/terminal/pixels/pixel_layout.h"
#include "backends/terminal/pixels/sixel_picture.h"
#include "platform/pc/vga_screen.h"

namespace noctivor::backends::terminal::pixels {

// The 8-bit colours of the palette, as the window shows them.
PaletteColours ColoursOf(const platform::pc::VgaScreen& screen);

class PixelWriter {
public:
    explicit PixelWriter(GraphicsMode mode) : mode_(mode) {}

    // What taking the terminal and giving it back add for this mode: the
    // cursor stays beside a sixel image (no scrolling at the last row), and
    // the picture is cleared at the end.
    std::string EnterBytes() const;
    std::string LeaveBytes() const;
    // Bytes that clear every picture shown (with the screen's text).
    std::string ClearBytes() const;

    // Appends to `out` what shows `screen` at `layout`.
    void Update(const platform::pc::VgaScreen& screen, const PixelLayout& layout, std::string& out);
    // The terminal shows nothing of the picture any more (cleared, resized).
    void Forget() { shownValid_ = false; }

private:
    void SendPart(const IndexedPicture& picture, const PaletteColours& colours, const PixelLayout& layout,
                  const PicturePart& part, bool patch, std::string& out);

    GraphicsMode mode_;
    bool shownValid_ = false;
    IndexedPicture shown_;
    PaletteColours shownColours_{};
    SixelRegisters sixelRegisters_;  // the registers of the palette shown
    // The kitty patch: what changed since the whole picture was sent, shown as
    // one image over it; empty when there is none.
    PicturePart patch_;
};

}  // namespace noctivor::backends::terminal::pixels
