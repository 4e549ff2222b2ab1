// Someone who starts the window from a launcher or a file manager never sees
// standard error. When such a run does not save, the note that says why is
// shown to them in a message box as well, in the same words.
#pragma once

#include "app/environment.h"
#include "platform/services/run_end.h"

namespace noctivor::app {

struct NoteBoxCase {
    platform::services::ExitStatus status = platform::services::ExitStatus::kSaved;
    // The run was shown in the window; or, for a run refused before any
    // display was taken, the window was asked for by name.
    bool window = false;
    bool quiet = false;
};

// True for a failure, five wrong keys or a refused option in such a run,
// when standard error is not a terminal and the window's drivers include a
// display server's (x11, wayland) for the box to open on.
bool ShowsNoteInMessageBox(const NoteBoxCase& run, const Environment& environment);

}  // namespace noctivor::app
