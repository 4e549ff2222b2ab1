// The window backend lives in a module of its own, loaded only when a window
// is to be tried: runs without one never map SDL or the display, input and
// sound libraries behind it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/backend.h"
#include "app/settings/backend_settings.h"
#include "app/settings/note_box.h"

namespace noctivor::backends {

// Where the module is looked for, in order, given the folder holding the
// program: beside it (the build tree), then in the install's own folder.
std::vector<std::string> WindowModuleCandidates(const std::string& programFolder);

// The window backend from the module, as TryStartWindowBackend gives it. A
// module that cannot be loaded counts as no display server: nothing, with
// every reason the loader met as the problem's whole reason (and whether the
// module is there at all).
std::unique_ptr<app::Backend> TryStartWindowModule(const app::settings::DriveSettings& drive,
                                                   const app::settings::WindowSettings& settings,
                                                   app::StartProblem& problem);

// Shows `note` in SDL's message box through the module, loaded now if no
// window was tried, and waits until the box is closed; false when the module
// or the box cannot be had.
bool ShowNoteInMessageBox(const std::string& note, app::settings::NoteBoxKind kind);

}  // namespace noctivor::backends
