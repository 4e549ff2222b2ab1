// One run of the dialogue on a backend that has started, the same for the
// program and its web page: the first password or a change, inside the one
// ending, and what the run left for the notes.
#pragma once

#include <optional>

#include "app/backend.h"
#include "app/run_notes.h"
#include "app/settings/run_settings.h"
#include "shared/permutation_text.h"

namespace noctivor::app {

// `firstFile` asks only for a new password and saves a file that is not there
// yet (--create). The report's password path is left to the caller, to be
// read once the backend has let go of the drive.
RunReport RunDialogue(Backend& backend, const PermutationText& permutation, bool firstFile);

// A save that cannot be made (a read-only file, a folder that cannot be
// written, a write-protected disk), found before anything is asked: the fatal
// report the save would have given is shown now, and the run's report for the
// notes returned, its window the one asked for by name. Nothing when the save
// may go ahead.
std::optional<RunReport> SaveThatWouldFail(const settings::RunSettings& settings);

}  // namespace noctivor::app
