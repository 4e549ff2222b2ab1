// A window run that names no drive C: and finds no DUSKVEIL.CFG asks where
// the file is before the dialogue starts. The settings decided at start that
// it asks, and in which folder (`RunSettings::askForFileIn`); the window's
// backend asks the desktop; here the answer becomes drive C:, and after the
// run a folder chosen is remembered for the next start.
#pragma once

#include <optional>
#include <string>

#include "app/settings/file_question.h"
#include "app/settings/run_settings.h"
#include "app/user_notes.h"
#include "platform/services/run_end.h"

namespace noctivor::app {

// The question's answer, nothing where no window could ask. Nothing when the
// run goes on: with the file chosen as drive C:'s (its backends' settings,
// titles and all, follow), or as it was where no window asked, the run then
// saying what is missing. Else the status that ends the run, its note said.
std::optional<int> TakeFileAnswer(settings::RunSettings& run, const std::optional<settings::FileAnswer>& answer,
                                  const UserNotes& notes);

// What the note after the run adds about a chosen or remembered folder, ""
// for none. A chosen folder is remembered first, once the run has read its
// file (it saved, or five wrong keys were checked against it).
std::string RememberedAfterRun(const settings::RunSettings& run, platform::services::ExitStatus status);

}  // namespace noctivor::app
