// The in-memory VGA shown on the page's canvas. Changes are shown when asked
// for (at the next key wait), so a painting of thousands of shapes costs one
// canvas update. Restoring the mode shows the last picture and leaves it
// standing: the page, not the program, owns the canvas. The text written on
// the screen is handed to the page as well, which tells it in words to a
// screen reader.
#pragma once

#include <cstdint>

#include "backends/browser/canvas_picture.h"
#include "platform/pc/vga_screen.h"

namespace noctivor::backends::browser {

class BrowserScreen : public platform::pc::VgaScreen {
public:
    void EnterGraphicsMode() override;
    void RestoreMode() override;
    void WriteText(const ByteString& text, bool lineEnd) override;
    // Puts the picture on the canvas when it or the palette changed since the last time.
    void ShowChanges();

private:
    CanvasPicture picture_{};
    bool shownOnce_ = false;
    std::uint64_t shownPixels_ = 0;
    std::uint64_t shownPalette_ = 0;
};

}  // namespace noctivor::backends::browser
