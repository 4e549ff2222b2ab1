// noctivor: changes the screen saver's password in DUSKVEIL.CFG.
#include <sys/stat.h>

#include <cstdio>
#include <optional>

#include "app/command_line.h"
#include "app/dialogue_run.h"
#include "app/file_question.h"
#include "app/remembered_drive.h"
#include "app/run_settings.h"
#include "app/usage_text.h"
#include "app/user_notes.h"
#include "backends/backends.h"
#include "backends/window_module_loader.h"
#include "platform/dos/drive_map.h"
#include "platform/host/private_memory.h"
#include "platform/host/run_signals.h"
#include "platform/host/standard_descriptors.h"
#include "platform/host/stop_signals.h"
#include "store/password_store.h"

using namespace noctivor;

namespace {

// A folder chosen is remembered once a run has read its file (it saved, or
// the five wrong keys were checked against it); what the note adds about it.
std::string Remembered(const app::RunSettings& run, platform::services::ExitStatus status) {
    using platform::services::ExitStatus;
    const app::DriveSettings& drive = run.backend.drive;
    if (!run.rememberedDriveFile || drive.driveOrigin == app::DriveOrigin::kGiven) return {};
    if (drive.driveOrigin == app::DriveOrigin::kChosen) {
        const bool read = status == ExitStatus::kSaved || status == ExitStatus::kTooManyWrongKeys;
        if (!read || !app::RememberDrive(*run.rememberedDriveFile, drive.driveC)) return {};
    }
    return app::RememberedNote(drive.driveOrigin, *run.rememberedDriveFile);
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
// window run asks where it is (app/file_question decides, the window asks),
// or takes the folder a choice before it remembered. Nothing when the run
// goes on, with `run` changed to the answer; else the status that ends it.
std::optional<int> FindDriveC(const app::CommandLine& line, app::RunSettings& run, const app::UserNotes& notes) {
    const std::optional<std::string> remembered =
        run.rememberedDriveFile ? app::ReadRememberedDrive(*run.rememberedDriveFile) : std::nullopt;
    const std::vector<app::DisplayKind>& candidates = run.backend.display.candidates;
    app::DriveLookup lookup;
    lookup.named = run.driveNamed;
    lookup.create = run.create;
    lookup.desktop = run.windowOnDesktop;
    lookup.windowFirst = !candidates.empty() && candidates.front() == app::DisplayKind::kWindow;
    lookup.rememberedHasFile = remembered && HoldsPasswordFile(*remembered);
    lookup.defaultHasFile = HoldsPasswordFile(run.backend.drive.driveC);
    switch (app::DriveStepFor(lookup)) {
        case app::DriveStep::kAsGiven:
            return std::nullopt;
        case app::DriveStep::kRemembered:
            app::UseDrive(run, {*remembered, {}, app::DriveOrigin::kRemembered});
            return std::nullopt;
        case app::DriveStep::kAsk:
            break;
    }
    // Only the window asks; where none starts, the run goes on and says what is missing.
    platform::host::StopSignals::Install();
    platform::host::IgnoreClosedPipes();
    app::StartProblem problem;
    auto window = backends::TryStartBackend(app::DisplayKind::kWindow, run.backend, problem);
    if (window == nullptr || !window->ShowsWindow()) return std::nullopt;
    struct stat info {};
    const std::string& driveC = run.backend.drive.driveC;
    const std::string start =
        stat(driveC.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? driveC : (run.home.empty() ? "/" : run.home);
    const app::FileAnswer answer = window->AskForPasswordFile(start);
    window.reset();
    switch (answer.kind) {
        case app::FileAnswer::Kind::kChosen: {
            // The file chosen stands as PATH would: its folder is drive C:.
            app::CommandLine chosen = line;
            chosen.path = answer.path;
            app::RunSettings again = app::SettingsOfThisProcess(chosen);
            if (!again.refusal.empty()) return notes.Refuse(again.refusal, true);
            app::DriveSettings drive = again.backend.drive;
            drive.driveOrigin = app::DriveOrigin::kChosen;
            app::UseDrive(again, std::move(drive));
            run = std::move(again);
            return std::nullopt;
        }
        case app::FileAnswer::Kind::kCancelled:
        case app::FileAnswer::Kind::kStopped:
            notes.Tell("noctivor: " + app::NotChosenNote(), platform::services::ExitStatus::kInterrupted, false);
            return static_cast<int>(platform::services::ExitStatus::kInterrupted);
        case app::FileAnswer::Kind::kNoChooser:
            break;
    }
    const auto status = platform::services::ExitStatus::kFatal;
    notes.Tell("noctivor: " + app::NoChooserNote(driveC), status, true);
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
    // Before any password is typed or read.
    platform::host::KeepMemoryPrivate();
    // Before anything opens a file, so that no file takes the number of a
    // closed standard stream.
    platform::host::OpenMissingStandardDescriptors();
    const app::CommandLine line = app::ParseCommandLine({argv, argv + argc});
    switch (line.request) {
        case app::CommandLine::Request::kHelp:
            std::fputs(app::HelpText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case app::CommandLine::Request::kVersion:
            std::fputs(app::VersionText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case app::CommandLine::Request::kRun:
        case app::CommandLine::Request::kRefused:
            break;
    }
    // Every setting is read and checked here, before the screen is taken and
    // before anything is asked. `run` may be made again from the file
    // chooser's answer.
    app::RunSettings run = app::SettingsOfThisProcess(line);
    const app::UserNotes notes(run.quiet, run.notes, [](const std::string& note, app::NoteBoxKind kind) {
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
    platform::host::CatchRunSignals();
    auto backend = backends::StartBackend(run.backend);
    app::RunReport report = app::RunDialogue(*backend, *run.permutation, run.create);
    backend.reset();  // the window closed, the terminal given back: now a note may follow

    report.passwordPath = app::PasswordFileHostPath(run.backend.drive);  // spelt as the run left it
    report.headless = run.backend.display.candidates == std::vector<app::DisplayKind>{app::DisplayKind::kHeadless};
    notes.AfterRun(report, Remembered(run, report.status));
    return static_cast<int>(report.status);
}
