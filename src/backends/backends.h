// Starting the backend that shows the run, with an ordered fallback: the one
// place that knows every backend, and the stand-in when none can start.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/backend.h"
#include "app/settings/backend_settings.h"
#include "app/settings/display_choice.h"
#include "app/settings/file_question.h"

namespace noctivor::backends {

// Starts one backend; nothing, with what it says of why, when it cannot start
// here (no display server, no terminal). A backend that can start but fails
// later reports through the run.
std::unique_ptr<app::Backend> TryStartBackend(app::settings::DisplayKind kind,
                                              const app::settings::BackendSettings& settings,
                                              app::StartProblem& problem);

// The first candidate of the settings' display choice that starts, else the
// stand-in whose graphics mode cannot be entered ("Illegal function call", as
// on a PC without a VGA), which says why there is no display.
std::unique_ptr<app::Backend> StartBackend(const app::settings::BackendSettings& settings);

// Starts the window only to ask where the password file is, as the desktop
// asks (a file chooser opening in `folder`), and closes it again; nothing
// where no window starts on a desktop to ask in.
std::optional<app::settings::FileAnswer> AskInWindowForPasswordFile(const app::settings::BackendSettings& settings,
                                                                    const std::string& folder);

}  // namespace noctivor::backends
