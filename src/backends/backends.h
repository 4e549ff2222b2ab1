// Starting the backend that shows the run, with an ordered fallback.
#pragma once

#include <memory>

#include "platform/backend.h"
#include "platform/backend_settings.h"
#include "platform/display_choice.h"

namespace noctivor::backends {

// Starts one backend; nothing when it cannot start here (no display server,
// no terminal). A backend that can start but fails later reports through the run.
std::unique_ptr<platform::Backend> TryStartBackend(platform::DisplayKind kind,
                                                   const platform::BackendSettings& settings);

// The first candidate that starts, else one whose mode cannot be entered.
std::unique_ptr<platform::Backend> StartBackend(const platform::DisplayChoice& choice,
                                                const platform::BackendSettings& settings);

}  // namespace noctivor::backends
