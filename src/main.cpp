// noctivor: changes the screen saver's password in DUSKVEIL.CFG.
#include <sys/stat.h>

#include <cstdio>
#include <optional>

#include "app/dialogue_run.h"
#include "app/settings/command_line.h"
#include "app/settings/file_question.h"
#include "app/settings/remembered_drive.h"
#include "app/settings/run_settings.h"
#include "app/settings/usage_text.h"
#include "app/user_notes.h"
#include "backends/backends.h"
#include "backends/window_module_loader.h"
#include "platform/dos/drive_map.h"
#include "platform/host/files/standard_descriptors.h"
#include "platform/host/process/private_memory.h"
#include "platform/host/process/run_signals.h"
#include "platform/host/process/stop_signals.h"
#include "store/password_store.h"

using namespace noctivor;

namespace {

// A folder chosen is remembered once a run has read its file (it saved, or
// the five wrong keys were checked against it); what the note adds about it.
std::string Remembered(const app::settings::RunSettings& run, platform::services::ExitStatus status) {
    using platform::services::ExitStatus;
    const app::settings::DriveSettings& drive = run.backend.drive;
    if (!run.rememberedDriveFile || drive.driveOrigin == app::settings::DriveOrigin::kGiven) return {};
    if (drive.driveOrigin == app::settings::DriveOrigin::kChosen) {
        const bool read = status == ExitStatus::kSaved || status == ExitStatus::kTooManyWrongKeys;
        if (!read || !app::settings::RememberDrive(*run.rememberedDriveFile, drive.driveC)) return {};
    }
    return app::settings::RememberedNote(drive.driveOrigin, *run.rememberedDriveFile);
}

// A DUSKVEIL.CFG in `driveC`'s folder (any spelling), or `driveC` a disk image.
bool HoldsPasswordFile(const std::string& driveC) {
    const platform::dos::DriveMap drive(driveC);
    if (drive.IsImage()) return true;
    struct stat info {};
    const auto path = drive.HostPath(store::kPasswordFileName);
    return path && stat(path->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Nothing names drive C: and no password file is where noctivor looks: a
// window run asks where it is (app/settings/file_question decides, the window asks),
// or takes the folder a choice before it remembered. Nothing when the run
// goes on, with `run` changed to the answer; else the status that ends it.
std::optional<int> FindDriveC(const app::settings::CommandLine& line, app::settings::RunSettings& run,
                              const app::UserNotes& notes) {
    const std::optional<std::string> remembered =
        run.rememberedDriveFile ? app::settings::ReadRememberedDrive(*run.rememberedDriveFile) : std::nullopt;
    const std::vector<app::settings::DisplayKind>& candidates = run.backend.display.candidates;
    app::settings::DriveLookup lookup;
    lookup.named = run.driveNamed;
    lookup.create = run.create;
    lookup.desktop = run.windowOnDesktop;
    lookup.windowFirst = !candidates.empty() && candidates.front() == app::settings::DisplayKind::kWindow;
    lookup.rememberedHasFile = remembered && HoldsPasswordFile(*remembered);
    lookup.defaultHasFile = HoldsPasswordFile(run.backend.drive.driveC);
    switch (app::settings::DriveStepFor(lookup)) {
        case app::settings::DriveStep::kAsGiven:
            return std::nullopt;
        case app::settings::DriveStep::kRemembered:
            app::settings::UseDrive(run, {*remembered, {}, app::settings::DriveOrigin::kRemembered});
            return std::nullopt;
        case app::settings::DriveStep::kAsk:
            break;
    }
    // Only the window asks; where none starts, the run goes on and says what is missing.
    platform::host::process::StopSignals::Install();
    platform::host::process::IgnoreClosedPipes();
    app::StartProblem problem;
    auto window = backends::TryStartBackend(app::settings::DisplayKind::kWindow, run.backend, problem);
    if (window == nullptr || !window->ShowsWindow()) return std::nullopt;
    struct stat info {};
    const std::string& driveC = run.backend.drive.driveC;
    const std::string start =
        stat(driveC.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? driveC : (run.home.empty() ? "/" : run.home);
    const app::settings::FileAnswer answer = window->AskForPasswordFile(start);
    window.reset();
    switch (answer.kind) {
        case app::settings::FileAnswer::Kind::kChosen: {
            // The file chosen stands as PATH would: its folder is drive C:.
            app::settings::CommandLine chosen = line;
            chosen.path = answer.path;
            app::settings::RunSettings again = app::settings::SettingsOfThisProcess(chosen);
            if (!again.refusal.empty()) return notes.Refuse(again.refusal, true);
            app::settings::DriveSettings drive = again.backend.drive;
            drive.driveOrigin = app::settings::DriveOrigin::kChosen;
            app::settings::UseDrive(again, std::move(drive));
            run = std::move(again);
            return std::nullopt;
        }
        case app::settings::FileAnswer::Kind::kCancelled:
        case app::settings::FileAnswer::Kind::kStopped:
            notes.Tell("noctivor: " + app::settings::NotChosenNote(), platform::services::ExitStatus::kInterrupted,
                       false);
            return static_cast<int>(platform::services::ExitStatus::kInterrupted);
        case app::settings::FileAnswer::Kind::kNoChooser:
            break;
    }
    const auto status = platform::services::ExitStatus::kFatal;
    notes.Tell("noctivor: " + app::settings::NoChooserNote(driveC), status, true);
    return static_cast<int>(status);
}

}  // namespace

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
    // Every setting is read and checked here, before the screen is taken and
    // before anything is asked. `run` may be made again from the file
    // chooser's answer.
    app::settings::RunSettings run = app::settings::SettingsOfThisProcess(line);
    const app::UserNotes notes(run.quiet, run.notes, [](const std::string& note, app::settings::NoteBoxKind kind) {
        backends::ShowNoteInMessageBox(note, kind);
    });
    if (!run.refusal.empty()) return notes.Refuse(run.refusal, run.refusalWindowNamed);
    if (const auto ended = FindDriveC(line, run, notes)) return *ended;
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
    notes.AfterRun(report, Remembered(run, report.status));
    return static_cast<int>(report.status);
}
