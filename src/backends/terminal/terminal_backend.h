// The terminal backend: the screen as half-block cells and real characters in
// a text terminal (over SSH too), the keyboard decoded by libtermkey.
#pragma once

#include <memory>

#include "app/backend.h"
#include "app/backend_settings.h"

namespace noctivor::backends {

// Nothing when standard input and output are not a terminal; asked for by
// name, the controlling terminal is tried as well. What is missing then is
// the surroundings' to say, so `problem` is left as it is.
std::unique_ptr<app::Backend> TryStartTerminalBackend(const app::BackendSettings& settings, app::StartProblem& problem);

}  // namespace noctivor::backends
