// The terminal backend: the screen as half-block cells and real characters in
// a text terminal (over SSH too), the keyboard decoded by libtermkey.
#pragma once

#include <memory>

#include "app/backend.h"
#include "app/settings/backend_settings.h"

namespace noctivor::backends {

// Nothing when standard input and output are not a terminal; asked for by
// name, the controlling terminal is tried as well. What is missing then is
// the surroundings' to say, so `problem` is left as it is.
std::unique_ptr<app::Backend> TryStartTerminalBackend(const app::settings::DriveSettings& drive,
                                                      const app::settings::TerminalSettings& settings,
                                                      app::StartProblem& problem);

}  // namespace noctivor::backends

// The terminal module's one entry, looked up by this name when the program
// loads the module (libtermkey, unibilium and zlib behind it):
// TryStartTerminalBackend with the terminal's own settings, its result handed
// over as a plain pointer (null for nothing) that the caller owns.
extern "C" noctivor::app::Backend* noctivor_start_terminal_backend(
    const noctivor::app::settings::DriveSettings& drive, const noctivor::app::settings::TerminalSettings& settings,
    noctivor::app::StartProblem& problem);
inline constexpr const char* kTerminalModuleEntry = "noctivor_start_terminal_backend";
