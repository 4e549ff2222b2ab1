// The terminal display on Windows: the run in a Windows console (conhost,
// Windows Terminal), the picture as half-block cells in VT output, the keys
// from the console's key records. Linked into the program: Windows has no
// modules to load.
#pragma once

#include <memory>

#include "app/backend.h"
#include "app/settings/backend_settings.h"

namespace noctivor::backends::terminal::windows {

// Nothing when standard input and output are not a console; asked for by
// name, the console the process is attached to is tried as well.
std::unique_ptr<app::Backend> TryStartConsoleBackend(const app::settings::DriveSettings& drive,
                                                     const app::settings::TerminalSettings& settings,
                                                     app::StartProblem& problem);

}  // namespace noctivor::backends::terminal::windows
