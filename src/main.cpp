// noctivor: changes the screen saver's password in DUSKVEIL.CFG.
#include <csignal>
#include <cstdio>
#include <optional>

#include "backends/backends.h"
#include "dialogue/password_dialogue.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/run_finish.h"
#include "platform/host/fatal_signals.h"
#include "platform/host/private_memory.h"
#include "platform/host/standard_descriptors.h"
#include "platform/host/stop_signals.h"
#include "app/command_line.h"
#include "app/display_choice.h"
#include "app/environment.h"
#include "app/permutation_setting.h"
#include "app/run_notes.h"
#include "app/run_settings.h"
#include "app/usage_text.h"
#include "store/password_store.h"

using namespace noctivor;

namespace {

// Where the DOS run-time keeps the password file on the host, spelt as the
// file exists. Its name is on drive C: and stays inside it, so there always is one.
std::string PasswordFileHostPath(const app::BackendSettings& settings) {
    return platform::dos::DriveMap(settings.driveC, settings.namedPasswordFile)
        .HostPath(store::kPasswordFileName)
        .value();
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
        case app::CommandLine::Request::kRefused:
            std::fprintf(stderr, "noctivor: %s\nTry 'noctivor --help'.\n", line.problem.c_str());
            return static_cast<int>(platform::services::ExitStatus::kBadSetting);
        case app::CommandLine::Request::kHelp:
            std::fputs(app::HelpText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case app::CommandLine::Request::kVersion:
            std::fputs(app::VersionText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case app::CommandLine::Request::kRun:
            break;
    }
    const app::RunSettings run = app::SettingsForRun(line, app::ReadProcessEnvironment(),
                                                               app::HomeDirectoryFromUserDatabase);
    const app::Environment& environment = run.backend.environment;
    if (!run.problem.empty()) {
        std::fprintf(stderr, "noctivor: %s\nTry 'noctivor --help'.\n", run.problem.c_str());
        return static_cast<int>(platform::services::ExitStatus::kBadSetting);
    }

    // Settings are checked before the screen is taken.
    std::string permutationRefusal;
    const auto permutation =
        app::ReadPermutationText(environment.Get("NOCTIVOR_PERMUTATION_TEXT"), permutationRefusal);
    if (!permutation) {
        std::fprintf(stderr, "%s\n", permutationRefusal.c_str());
        return static_cast<int>(platform::services::ExitStatus::kBadSetting);
    }
    const std::string passwordPath = PasswordFileHostPath(run.backend);
    if (line.create) {
        if (const auto refusal = app::FirstFileRefusal(passwordPath)) {
            std::fprintf(stderr, "noctivor: %s\n", refusal->c_str());
            return static_cast<int>(platform::services::ExitStatus::kBadSetting);
        }
    }
    const app::DisplayChoice& choice = run.backend.display;
    if (!choice.problem.empty()) {
        std::fprintf(stderr, "noctivor: %s\n", choice.problem.c_str());
        return static_cast<int>(platform::services::ExitStatus::kBadSetting);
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
    backend.reset();  // the window closed, the terminal given back: now a note may follow

    if (!run.quiet) {
        report.passwordPath = PasswordFileHostPath(run.backend);  // spelt as the run left it
        report.headless = choice.candidates == std::vector<app::DisplayKind>{app::DisplayKind::kHeadless};
        if (const auto note = app::NoteAfterRun(report, app::LookAtFile)) {
            std::fprintf(stderr, "%s\n", note->c_str());
        }
    }
    return static_cast<int>(report.status);
}
