// The terminal backend lives in a module of its own, loaded only when a
// terminal is to be tried: headless runs never map libtermkey, unibilium or
// zlib.
#pragma once

#include <memory>

#include "app/backend.h"
#include "app/settings/backend_settings.h"

namespace noctivor::backends {

// The terminal backend from the module, as TryStartTerminalBackend gives it.
// A module that cannot be loaded counts as no terminal: nothing, with every
// reason the loader met as the problem's whole reason.
std::unique_ptr<app::Backend> TryStartTerminalModule(const app::settings::DriveSettings& drive,
                                                     const app::settings::TerminalSettings& settings,
                                                     app::StartProblem& problem);

}  // namespace noctivor::backends
