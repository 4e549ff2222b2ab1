// Someone who starts the window from a launcher or a file manager never sees
// standard error. The note after such a run (where the new password went, or
// why nothing was saved) is shown to them in a message box as well, in the
// same words.
#pragma once

#include <string>

#include "platform/services/run_end.h"

namespace noctivor::app::settings {

// What decides where notes go, read with the run's settings.
struct NoteSettings {
    bool stderrIsTerminal = false;
    std::string videoDrivers;  // the window's SDL drivers (app::settings::WindowVideoDrivers)
};

struct NoteBoxCase {
    platform::services::ExitStatus status = platform::services::ExitStatus::kSaved;
    // The run was shown in the window; or, for a run refused before any
    // display was taken, the window was asked for by name.
    bool window = false;
    bool quiet = false;
};

// True for a save, a failure, five wrong keys or a refused option in such a
// run, when standard error is not a terminal and the window's drivers include
// a display server's (x11, wayland, windows) for the box to open on.
bool ShowsNoteInMessageBox(const NoteBoxCase& run, const NoteSettings& settings);

// How the box presents its note: a save informs, five wrong keys warn, the rest are errors.
enum class NoteBoxKind { kInformation = 0, kWarning = 1, kError = 2 };
NoteBoxKind NoteBoxKindOf(platform::services::ExitStatus status);

}  // namespace noctivor::app::settings
