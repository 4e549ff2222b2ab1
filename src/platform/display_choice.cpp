#include "platform/display_choice.h"

namespace noctivor::platform {

DisplayChoice ChooseDisplay(const Environment& environment) {
    const std::string wanted = environment.Get("NOCTIVOR_DISPLAY").value_or("");
    if (wanted == "headless") return {{DisplayKind::kHeadless}, {}};
    if (wanted == "window") return {{DisplayKind::kWindow}, {}};
    if (wanted == "terminal") return {{DisplayKind::kTerminal}, {}};
    if (!wanted.empty() && wanted != "auto") {
        return {{}, "NOCTIVOR_DISPLAY must be headless, window, terminal or auto, not \"" + wanted + "\""};
    }
    DisplayChoice choice;
    const bool hasDisplayServer = !environment.Get("DISPLAY").value_or("").empty() ||
                                  !environment.Get("WAYLAND_DISPLAY").value_or("").empty();
    if (hasDisplayServer) choice.candidates.push_back(DisplayKind::kWindow);
    if (environment.stdinIsTerminal && environment.stdoutIsTerminal) {
        choice.candidates.push_back(DisplayKind::kTerminal);
    }
    // With neither, the window is still tried, so entering the mode fails with
    // the fatal report as it would on a PC without a VGA.
    if (choice.candidates.empty()) choice.candidates.push_back(DisplayKind::kWindow);
    return choice;
}

}  // namespace noctivor::platform
