// noctivor: changes the screen saver's password in DUSKVEIL.CFG.
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <optional>

#include "app/command_line.h"
#include "app/display_choice.h"
#include "app/environment.h"
#include "app/file_question.h"
#include "app/note_box.h"
#include "app/permutation_setting.h"
#include "app/remembered_drive.h"
#include "app/run_notes.h"
#include "app/run_settings.h"
#include "app/usage_text.h"
#include "backends/backends.h"
#include "backends/window_module_loader.h"
#include "dialogue/password_dialogue.h"
#include "platform/dos/console_clock_random.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/run_finish.h"
#include "platform/host/fatal_signals.h"
#include "platform/host/private_memory.h"
#include "platform/host/standard_descriptors.h"
#include "platform/host/stop_signals.h"
#include "store/password_store.h"

using namespace noctivor;

namespace {

// Where the DOS run-time keeps the password file on the host, spelt as the
// file exists. Its name is on drive C: and stays inside it, so there always is one.
std::string PasswordFileHostPath(const app::BackendSettings& settings) {
    const platform::dos::DriveMap drives(settings.driveC, settings.namedPasswordFile);
    // A disk image holds it inside: the notes name the image.
    if (drives.IsImage()) return settings.driveC;
    return drives.HostPath(store::kPasswordFileName).value();
}

// A note or a refusal goes to standard error, and to a message box as well
// for a window whose user does not see standard error.
void Tell(const std::string& text, const app::NoteBoxCase& run, const app::Environment& environment) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!app::ShowsNoteInMessageBox(run, environment)) return;
    // A stop signal (a logout) closes the box; a refusal comes before they are caught.
    platform::host::StopSignals::Install();
    backends::ShowNoteInMessageBox(text, app::NoteBoxKindOf(run.status));
}

// Refused before any display was taken: the box only where the window was
// asked for by name, as the desktop entry does.
int Refuse(const std::string& text, bool windowNamed, bool quiet, const app::Environment& environment) {
    const auto status = platform::services::ExitStatus::kBadSetting;
    Tell(text, {status, windowNamed, quiet}, environment);
    return static_cast<int>(status);
}

// A folder chosen is remembered once a run has read its file (it saved, or
// the five wrong keys were checked against it); what the note adds about it.
std::string Remembered(const app::BackendSettings& settings, platform::services::ExitStatus status,
                       const std::optional<std::string>& rememberedFile) {
    using platform::services::ExitStatus;
    if (!rememberedFile || settings.driveOrigin == app::DriveOrigin::kGiven) return {};
    if (settings.driveOrigin == app::DriveOrigin::kChosen) {
        const bool read = status == ExitStatus::kSaved || status == ExitStatus::kTooManyWrongKeys;
        if (!read || !app::RememberDrive(*rememberedFile, settings.driveC)) return {};
    }
    return app::RememberedNote(settings.driveOrigin, *rememberedFile);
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
std::optional<int> FindDriveC(const app::CommandLine& line, app::RunSettings& run,
                              const std::optional<std::string>& rememberedFile) {
    const app::Environment environment = run.backend.environment;
    const std::optional<std::string> remembered =
        rememberedFile ? app::ReadRememberedDrive(*rememberedFile) : std::nullopt;
    const std::vector<app::DisplayKind>& candidates = run.backend.display.candidates;
    app::DriveLookup lookup;
    lookup.named = line.driveC || line.path || !environment.Get("NOCTIVOR_DRIVE_C").value_or("").empty();
    lookup.create = line.create;
    lookup.windowFirst = !candidates.empty() && candidates.front() == app::DisplayKind::kWindow;
    lookup.desktop = app::WindowIsOnADesktop(environment);
    lookup.rememberedHasFile = remembered && HoldsPasswordFile(*remembered);
    lookup.defaultHasFile = HoldsPasswordFile(run.backend.driveC);
    switch (app::DriveStepFor(lookup)) {
        case app::DriveStep::kAsGiven:
            return std::nullopt;
        case app::DriveStep::kRemembered:
            run.backend.driveC = *remembered;
            run.backend.driveOrigin = app::DriveOrigin::kRemembered;
            return std::nullopt;
        case app::DriveStep::kAsk:
            break;
    }
    // Only the window asks; where none starts, the run goes on and says what is missing.
    platform::host::StopSignals::Install();
    std::signal(SIGPIPE, SIG_IGN);
    app::StartProblem problem;
    auto window = backends::TryStartBackend(app::DisplayKind::kWindow, run.backend, problem);
    if (window == nullptr || !window->ShowsWindow()) return std::nullopt;
    struct stat info {};
    const std::string home = environment.Get("HOME").value_or("/");
    const std::string start =
        stat(run.backend.driveC.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? run.backend.driveC : home;
    const app::FileAnswer answer = window->AskForPasswordFile(start);
    window.reset();
    switch (answer.kind) {
        case app::FileAnswer::Kind::kChosen: {
            // The file chosen stands as PATH would: its folder is drive C:.
            app::CommandLine chosen = line;
            chosen.path = answer.path;
            app::RunSettings again = app::SettingsForRun(chosen, environment, app::HomeDirectoryFromUserDatabase);
            if (!again.problem.empty()) return Refuse("noctivor: " + again.problem, true, run.quiet, environment);
            again.backend.driveOrigin = app::DriveOrigin::kChosen;
            run = std::move(again);
            return std::nullopt;
        }
        case app::FileAnswer::Kind::kCancelled:
        case app::FileAnswer::Kind::kStopped:
            if (!run.quiet) std::fprintf(stderr, "noctivor: %s\n", app::NotChosenNote().c_str());
            return static_cast<int>(platform::services::ExitStatus::kInterrupted);
        case app::FileAnswer::Kind::kNoChooser:
            break;
    }
    const auto status = platform::services::ExitStatus::kFatal;
    if (!run.quiet) Tell("noctivor: " + app::NoChooserNote(run.backend.driveC), {status, true, false}, environment);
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
        case app::CommandLine::Request::kRefused: {
            const app::Environment environment = app::ReadProcessEnvironment();
            return Refuse("noctivor: " + line.problem + "\nTry 'noctivor --help'.",
                          app::ChooseDisplay(line.display, environment).Names(app::DisplayKind::kWindow), line.quiet,
                          environment);
        }
        case app::CommandLine::Request::kHelp:
            std::fputs(app::HelpText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case app::CommandLine::Request::kVersion:
            std::fputs(app::VersionText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case app::CommandLine::Request::kRun:
            break;
    }
    app::RunSettings run = app::SettingsForRun(line, app::ReadProcessEnvironment(), app::HomeDirectoryFromUserDatabase);
    if (!run.problem.empty()) {
        return Refuse("noctivor: " + run.problem + "\nTry 'noctivor --help'.",
                      run.backend.display.Names(app::DisplayKind::kWindow), run.quiet, run.backend.environment);
    }
    // `run` may be made again from the file chooser's answer below: these
    // stay its own.
    const app::Environment& environment = run.backend.environment;
    const app::DisplayChoice& choice = run.backend.display;
    const bool windowNamed = choice.Names(app::DisplayKind::kWindow);

    // Settings are checked before the screen is taken, and before anything is asked.
    std::string permutationRefusal;
    const auto permutation = app::ReadPermutationText(environment.Get("NOCTIVOR_PERMUTATION_TEXT"), permutationRefusal);
    if (!permutation) return Refuse(permutationRefusal, windowNamed, run.quiet, environment);
    const std::optional<std::string> rememberedFile = app::RememberedDriveFile(environment);
    if (const auto ended = FindDriveC(line, run, rememberedFile)) return *ended;
    const std::string passwordPath = PasswordFileHostPath(run.backend);
    if (line.create) {
        const bool image = platform::dos::DriveMap(run.backend.driveC).IsImage();
        if (const auto refusal = image ? app::FirstFileRefusalInImage(passwordPath, store::kPasswordFileName)
                                       : app::FirstFileRefusal(passwordPath)) {
            return Refuse("noctivor: " + *refusal, windowNamed, run.quiet, environment);
        }
    }
    if (!choice.problem.empty()) return Refuse("noctivor: " + choice.problem, false, run.quiet, environment);
    // A save that cannot be made is said before anything is typed, in the
    // words the save's own failure would have had.
    if (const auto blocked =
            platform::dos::SaveWouldFail(platform::dos::DriveMap(run.backend.driveC, run.backend.namedPasswordFile),
                                         store::kPasswordFileName, line.create)) {
        platform::dos::StdoutConsole(false).ShowReport(platform::dos::FatalReportText(*blocked));
        app::RunReport report;
        report.status = platform::services::ExitStatus::kFatal;
        report.failure = blocked;
        report.passwordPath = passwordPath;
        if (!run.quiet) Tell(*app::NoteAfterRun(report, app::LookAtFile), {report.status, windowNamed}, environment);
        return static_cast<int>(report.status);
    }

    // Signals the parent ignored stay ignored; the others are caught before
    // the display is taken, so that every ending gives it back.
    platform::host::StopSignals::Install();
    platform::host::FatalSignals::Install();
    // A closed output pipe must not kill the run before the display is
    // restored, nor a file size limit the save (its write fails with EFBIG).
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    auto backend = backends::StartBackend(run.backend);
    platform::services::Services& services = backend->services();
    app::RunReport report;
    report.status = platform::dos::RunAndFinish(
        services,
        [&] {
            dialogue::PasswordDialogue dialogue(services, *permutation);
            if (line.create) dialogue.RunFirstPassword();
            else dialogue.Run();
        },
        &report.failure);
    report.warnings = services.files.Warnings();
    const bool shownInWindow = backend->ShowsWindow();
    backend.reset();  // the window closed, the terminal given back: now a note may follow

    if (!run.quiet) {
        report.passwordPath = PasswordFileHostPath(run.backend);  // spelt as the run left it
        report.headless = choice.candidates == std::vector<app::DisplayKind>{app::DisplayKind::kHeadless};
        for (const std::string& warning : app::WarningNotesAfterRun(report))
            std::fprintf(stderr, "%s\n", warning.c_str());
        if (const auto note = app::NoteAfterRun(report, app::LookAtFile)) {
            Tell(*note + Remembered(run.backend, report.status, rememberedFile),
                 {report.status, shownInWindow, run.quiet}, environment);
        }
    } else {
        Remembered(run.backend, report.status, rememberedFile);
    }
    return static_cast<int>(report.status);
}
