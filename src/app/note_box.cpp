#include "app/note_box.h"

#include <string>

namespace noctivor::app {
namespace {

bool NamesADisplayServer(const std::string& drivers) {
    std::size_t start = 0;
    while (start <= drivers.size()) {
        const std::size_t comma = drivers.find(',', start);
        const std::string driver =
            drivers.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (driver == "x11" || driver == "wayland") return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

}  // namespace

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
    return NamesADisplayServer(settings.videoDrivers);
}

NoteBoxKind NoteBoxKindOf(platform::services::ExitStatus status) {
    using platform::services::ExitStatus;
    if (status == ExitStatus::kSaved) return NoteBoxKind::kInformation;
    if (status == ExitStatus::kTooManyWrongKeys) return NoteBoxKind::kWarning;
    return NoteBoxKind::kError;
}

}  // namespace noctivor::app
