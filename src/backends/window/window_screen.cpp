#include "backends/window/window_screen.h"

#include <cstdio>
#include <string>

#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"
#include "shared/quoted_text.h"

namespace noctivor::backends::window {

void WindowScreen::EnterGraphicsMode() {
    if (!presenter_.isOpen()) {
        std::string problem;
        if (!presenter_.Open(problem)) {
            std::fprintf(stderr, "noctivor: cannot open a window: %s\n", QuotedIfUnsafe(problem).c_str());
            platform::services::Fail("Illegal function call", platform::services::kPlaceScreen);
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
