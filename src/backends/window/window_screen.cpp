#include "backends/window/window_screen.h"

#include <cstdio>
#include <string>

#include "services/failure_places.h"
#include "services/run_end.h"

namespace noctivor::platform::window {

void WindowScreen::EnterGraphicsMode() {
    if (!presenter_.isOpen()) {
        std::string problem;
        if (!presenter_.Open(problem)) {
            std::fprintf(stderr, "noctivor: cannot open a window: %s\n", problem.c_str());
            Fail("Illegal function call", kPlaceScreen);
        }
    }
    VgaScreen::EnterGraphicsMode();
    presenter_.Invalidate();
}

void WindowScreen::RestoreMode() {
    presenter_.Close();
    VgaScreen::RestoreMode();
}

void WindowScreen::ShowChanges() {
    if (!presenter_.isOpen()) return;
    if (!presenter_.isStale() && shownPixels_ == pixelVersion() && shownPalette_ == paletteVersion()) return;
    presenter_.Present(*this);
    shownPixels_ = pixelVersion();
    shownPalette_ = paletteVersion();
}

}  // namespace noctivor::platform::window
