#include "backends/window/window_screen.h"

#include <string>

#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"
#include "shared/quoted_text.h"

namespace noctivor::backends::window {

void WindowScreen::EnterGraphicsMode() {
    if (!presenter_.isOpen()) {
        std::string problem;
        if (!presenter_.Open(problem)) {
            // The note after the run says why, as for every other display that could not be had.
            platform::services::Fail("Illegal function call", platform::services::kPlaceScreen,
                                     {{}, 0, "the window could not be opened (" + QuotedIfUnsafe(problem) + ")"});
        }
    }
    platform::pc::VgaScreen::EnterGraphicsMode();
    presenter_.Invalidate();
}

void WindowScreen::RestoreMode() {
    presenter_.Close();
    platform::pc::VgaScreen::RestoreMode();
}

void WindowScreen::ShowChanges() {
    if (!presenter_.isOpen()) return;
    const bool recoloured = shownPalette_ != paletteVersion();
    if (!presenter_.isStale() && !recoloured && shownPixels_ == pixelVersion()) return;
    if (presenter_.isStale() || recoloured) {
        presenter_.Present(*this);  // a palette load changes the colour of every line
    } else {
        presenter_.PresentLines(*this, ChangedLines(shown_.data(), pixels().data()));
    }
    shown_ = pixels();
    shownPixels_ = pixelVersion();
    shownPalette_ = paletteVersion();
}

}  // namespace noctivor::backends::window
