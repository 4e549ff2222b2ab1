// The in-memory VGA shown in a window: entering the mode opens the window,
// restoring the mode closes it, and changes are shown when asked for (at the
// next key poll), so a painting of thousands of shapes costs one present, and
// a star only the rows of its own lines.
#pragma once

#include <array>
#include <cstdint>

#include "backends/window/window_presenter.h"
#include "platform/pc/vga_screen.h"

namespace noctivor::backends::window {

class WindowScreen : public platform::pc::VgaScreen {
public:
    explicit WindowScreen(WindowPresenter& presenter) : presenter_(presenter) {}

    // Fails with "Illegal function call" when the window cannot be opened.
    void EnterGraphicsMode() override;
    void RestoreMode() override;

    bool isWindowOpen() const { return presenter_.isOpen(); }
    // Presents the picture when it, the palette or the window changed since
    // the last time: only the changed lines when just pixels changed.
    void ShowChanges();

private:
    WindowPresenter& presenter_;
    std::array<std::uint8_t, kWidth * kHeight> shown_{};  // the attributes last presented
    std::uint64_t shownPixels_ = 0;
    std::uint64_t shownPalette_ = 0;
};

}  // namespace noctivor::backends::window
