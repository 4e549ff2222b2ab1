// noctivor: changes the screen saver's password in DUSKVEIL.CFG.
#include <csignal>
#include <cstdio>
#include <optional>

#include "app/command_line.h"
#include "app/display_choice.h"
#include "app/environment.h"
#include "app/note_box.h"
#include "app/permutation_setting.h"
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
    const app::RunSettings run =
        app::SettingsForRun(line, app::ReadProcessEnvironment(), app::HomeDirectoryFromUserDatabase);
    const app::Environment& environment = run.backend.environment;
    const app::DisplayChoice& choice = run.backend.display;
    const bool windowNamed = choice.Names(app::DisplayKind::kWindow);
    if (!run.problem.empty()) {
        return Refuse("noctivor: " + run.problem + "\nTry 'noctivor --help'.", windowNamed, run.quiet, environment);
    }

    // Settings are checked before the screen is taken.
    std::string permutationRefusal;
    const auto permutation = app::ReadPermutationText(environment.Get("NOCTIVOR_PERMUTATION_TEXT"), permutationRefusal);
    if (!permutation) return Refuse(permutationRefusal, windowNamed, run.quiet, environment);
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
    // A closed output pipe must not kill the run before the display is restored.
    std::signal(SIGPIPE, SIG_IGN);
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
            Tell(*note, {report.status, shownInWindow, run.quiet}, environment);
        }
    }
    return static_cast<int>(report.status);
}
