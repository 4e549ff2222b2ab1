// noctivor: changes the screen saver's password in DUSKVEIL.CFG.
#include <cstdio>
#include <vector>

#include "app/dialogue_run.h"
#include "app/drive_question.h"
#include "app/settings/command_line.h"
#include "app/settings/run_settings.h"
#include "app/settings/usage_text.h"
#include "app/user_notes.h"
#include "backends/backends.h"
#include "backends/window_module_loader.h"
#include "platform/host/files/standard_descriptors.h"
#include "platform/host/process/private_memory.h"
#include "platform/host/process/run_signals.h"

using namespace noctivor;

int main(int argc, char** argv) {
    // Before any password is typed or read.
    platform::host::process::KeepMemoryPrivate();
    // Before anything opens a file, so that no file takes the number of a
    // closed standard stream.
    platform::host::files::OpenMissingStandardDescriptors();
    const app::settings::CommandLine line = app::settings::ParseCommandLine({argv, argv + argc});
    switch (line.request) {
        case app::settings::CommandLine::Request::kHelp:
            std::fputs(app::settings::HelpText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case app::settings::CommandLine::Request::kVersion:
            std::fputs(app::settings::VersionText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case app::settings::CommandLine::Request::kRun:
        case app::settings::CommandLine::Request::kRefused:
            break;
    }
    // Every setting is read and checked here, once, before the screen is
    // taken and before anything is asked; only the file chooser's answer
    // changes drive C: after it.
    app::settings::RunSettings run = app::settings::SettingsOfThisProcess(line);
    const app::UserNotes notes(run.quiet, run.notes, [](const std::string& note, app::settings::NoteBoxKind kind) {
        backends::ShowNoteInMessageBox(note, kind);
    });
    if (!run.refusal.empty()) return notes.Refuse(run.refusal, run.refusalWindowNamed);
    if (run.askForFileIn) {
        const auto answer = backends::AskInWindowForPasswordFile(run.backend, *run.askForFileIn);
        if (const auto ended = app::TakeFileAnswer(run, answer, notes)) return *ended;
    }
    // A save that cannot be made is said before anything is typed.
    if (auto blocked = app::SaveThatWouldFail(run)) {
        notes.AfterRun(*blocked);
        return static_cast<int>(blocked->status);
    }

    // Signals the parent ignored stay ignored; the others are caught before
    // the display is taken, so that every ending gives it back.
    platform::host::process::CatchRunSignals();
    auto backend = backends::StartBackend(run.backend);
    app::RunReport report = app::RunDialogue(*backend, *run.permutation, run.create);
    backend.reset();  // the window closed, the terminal given back: now a note may follow

    report.passwordPath = app::settings::PasswordFileHostPath(run.backend.drive);  // spelt as the run left it
    report.headless = run.backend.display.candidates ==
                      std::vector<app::settings::DisplayKind>{app::settings::DisplayKind::kHeadless};
    notes.AfterRun(report, app::RememberedAfterRun(run, report.status));
    return static_cast<int>(report.status);
}
