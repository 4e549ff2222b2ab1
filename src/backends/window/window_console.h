// The DOS console of a window run: the fatal report is printed over the
// graphics, where DOS would print it, and the key wait happens in the window.
// Once the window has closed the report alone goes to standard output, so
// that it can still be read there.
#pragma once

#include "backends/window/window_events.h"
#include "backends/window/window_screen.h"
#include "platform/services/console.h"

namespace noctivor::backends::window {

class WindowConsole : public platform::services::Console {
public:
    WindowConsole(WindowScreen& screen, WindowEvents& events) : screen_(screen), events_(events) {}

    void ShowReport(const ByteString& text) override;
    // Someone can answer the key prompt while the window is open.
    bool IsInteractive() override { return screen_.isWindowOpen(); }
    // A pause, keys typed ahead dropped, then one key in the window; closing
    // the window or a stop signal ends the wait too.
    void AwaitAnyKey() override;
    void AfterRestore(const ByteString& text) override;

private:
    WindowScreen& screen_;
    WindowEvents& events_;
};

}  // namespace noctivor::backends::window
