// The window backend: the screen and the keyboard through SDL2, in a window
// on an X11 or Wayland display.
#pragma once

#include <memory>

#include "app/backend.h"
#include "app/settings/backend_settings.h"

namespace noctivor::backends {

// Nothing when no display server can be reached on the settings' video
// drivers (none: nothing tried), with SDL's reason in `problem.detail` when
// SDL gave one. Tests give SDL's "dummy" or "offscreen" driver.
std::unique_ptr<app::Backend> TryStartWindowBackend(const app::settings::DriveSettings& drive,
                                                    const app::settings::WindowSettings& settings,
                                                    app::StartProblem& problem);

}  // namespace noctivor::backends

// The window module's one entry, looked up by this name when the program loads
// the module: TryStartWindowBackend with the window's own settings, its result
// handed over as a plain pointer (null for nothing) that the caller owns.
extern "C" noctivor::app::Backend* noctivor_start_window_backend(
    const noctivor::app::settings::DriveSettings& drive, const noctivor::app::settings::WindowSettings& settings,
    noctivor::app::StartProblem& problem);
inline constexpr const char* kWindowModuleEntry = "noctivor_start_window_backend";
