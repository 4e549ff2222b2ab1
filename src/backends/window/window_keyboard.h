// The keyboard service of the window: every poll first shows what was drawn
// since the last one, then takes a key from the window's events.
#pragma once

#include "backends/window/window_events.h"
#include "backends/window/window_screen.h"
#include "platform/services/keyboard.h"

namespace noctivor::backends::window {

class WindowKeyboard : public platform::services::Keyboard {
public:
    WindowKeyboard(WindowScreen& screen, WindowEvents& events) : screen_(screen), events_(events) {}
    ByteString Poll() override;

private:
    WindowScreen& screen_;
    WindowEvents& events_;
};

}  // namespace noctivor::backends::window
