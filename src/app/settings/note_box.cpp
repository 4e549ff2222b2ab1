#include "app/settings/note_box.h"

#include <string>

#include "app/settings/display_choice.h"

namespace noctivor::app::settings {

bool ShowsNoteInMessageBox(const NoteBoxCase& run, const NoteSettings& settings) {
    using platform::services::ExitStatus;
    if (run.quiet || !run.window || settings.stderrIsTerminal) return false;
    // A stop from outside (Ctrl-F9, the window closed, a signal) was the
    // user's own doing, and needs no word.
    if (run.status != ExitStatus::kSaved && run.status != ExitStatus::kFatal &&
        run.status != ExitStatus::kTooManyWrongKeys && run.status != ExitStatus::kBadSetting) {
        return false;
    }
    // SDL's dummy and offscreen drivers (the tests') have no screen for a box.
    return DriversReachADesktop(settings.videoDrivers);
}

NoteBoxKind NoteBoxKindOf(platform::services::ExitStatus status) {
    using platform::services::ExitStatus;
    if (status == ExitStatus::kSaved) return NoteBoxKind::kInformation;
    if (status == ExitStatus::kTooManyWrongKeys) return NoteBoxKind::kWarning;
    return NoteBoxKind::kError;
}

}  // namespace noctivor::app::settings
