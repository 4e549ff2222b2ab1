// The one voice of the program: every line the user reads on standard error
// is written here, where --quiet and the message box are applied. The words
// come from the app (run_notes, the settings' refusals); the layers below
// only say what happened.
#pragma once

#include <functional>
#include <string>

#include "app/run_notes.h"
#include "app/settings/note_box.h"

namespace noctivor::app {

class UserNotes {
public:
    // Shows a note in a message box of that kind and waits until it is
    // closed. Empty where there is no box (the web page).
    using MessageBox = std::function<void(const std::string& note, settings::NoteBoxKind kind)>;

    UserNotes(bool quiet, settings::NoteSettings settings, MessageBox box)
        : quiet_(quiet), settings_(std::move(settings)), box_(std::move(box)) {}

    // A refused setting, said even with --quiet, since it alone explains
    // status 5; in a box too when the window was asked for by name. The status.
    int Refuse(const std::string& note, bool windowNamed) const;

    // A note for a run that ends with `status`, unless --quiet; in a box too
    // where `window` and app/settings/note_box say so.
    void Tell(const std::string& note, platform::services::ExitStatus status, bool window) const;

    // The notes after a run (the warnings, then the note with `addition`
    // after it), unless --quiet; the note in a box too for a window run.
    void AfterRun(const RunReport& report, const std::string& addition = {}) const;

private:
    void Say(const std::string& note, const settings::NoteBoxCase& run) const;

    bool quiet_;
    settings::NoteSettings settings_;
    MessageBox box_;
};

}  // namespace noctivor::app
