/*
 * Pairs the in-memory screen with the canvas: two version counters remembered from the last upload
 * let ShowChanges skip converting and sending an unchanged picture.
 */
#include "backends/browser/browser_screen.h"

#include "backends/browser/browser_page.h"

namespace noctivor::backends::browser {

void BrowserScreen::EnterGraphicsMode() {
    platform::pc::VgaScreen::EnterGraphicsMode();
    // Forces the first paint, even if both versions still equal the remembered ones.
    shownOnce_ = false;
}

void BrowserScreen::RestoreMode() {
    // Comes first, since outside graphics mode ShowChanges does nothing.
    ShowChanges();
    platform::pc::VgaScreen::RestoreMode();
}

void BrowserScreen::WriteText(const ByteString& text, bool lineEnd) {
    platform::pc::VgaScreen::WriteText(text, lineEnd);
    ShowTextOnPage(text);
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

}  // namespace noctivor::backends::browser
