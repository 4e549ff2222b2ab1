#include "app/user_notes.h"

#include <cstdio>

#include "platform/host/process/stop_signals.h"

namespace noctivor::app {
namespace {

void WriteLine(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace

int UserNotes::Refuse(const std::string& note, bool windowNamed) const {
    const auto status = platform::services::ExitStatus::kBadSetting;
    Say(note, {status, windowNamed, quiet_});
    return static_cast<int>(status);
}

void UserNotes::Tell(const std::string& note, platform::services::ExitStatus status, bool window) const {
    if (!quiet_) Say(note, {status, window, quiet_});
}

void UserNotes::AfterRun(const RunReport& report, const std::string& addition) const {
    if (quiet_) return;
    for (const std::string& warning : WarningNotesAfterRun(report)) WriteLine(warning);
    if (const auto note = NoteAfterRun(report, LookAtFile)) {
        Say(*note + addition, {report.status, report.window, quiet_});
    }
}

void UserNotes::Say(const std::string& note, const settings::NoteBoxCase& run) const {
    WriteLine(note);
    if (!box_ || !settings::ShowsNoteInMessageBox(run, settings_)) return;
    // A stop signal (a logout) closes the box; a refusal comes before they are caught.
    platform::host::process::StopSignals::Install();
    box_(note, settings::NoteBoxKindOf(run.status));
}

}  // namespace noctivor::app
