#include "backends/browser/browser_screen.h"

#include "backends/browser/browser_page.h"

namespace noctivor::platform::browser {

void BrowserScreen::EnterGraphicsMode() {
    VgaScreen::EnterGraphicsMode();
    shownOnce_ = false;
}

void BrowserScreen::RestoreMode() {
    ShowChanges();
    VgaScreen::RestoreMode();
}

void BrowserScreen::ShowChanges() {
    if (!inGraphicsMode()) return;
    if (shownOnce_ && shownPixels_ == pixelVersion() && shownPalette_ == paletteVersion()) return;
    PaintCanvasPicture(*this, picture_);
    PaintCanvas(picture_.data());
    shownOnce_ = true;
    shownPixels_ = pixelVersion();
    shownPalette_ = paletteVersion();
}

}  // namespace noctivor::platform::browser
