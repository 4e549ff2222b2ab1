// noctivor: changes the screen saver's password in DUSKVEIL.CFG.
#include <csignal>
#include <cstdio>
#include <optional>

#include "backends/backends.h"
#include "dialogue/password_dialogue.h"
#include "dos/drive_map.h"
#include "dos/run_finish.h"
#include "host/fatal_signals.h"
#include "host/standard_descriptors.h"
#include "host/stop_signals.h"
#include "platform/command_line.h"
#include "platform/display_choice.h"
#include "platform/environment.h"
#include "platform/run_notes.h"
#include "platform/run_settings.h"
#include "platform/usage_text.h"
#include "shared/default_permutation_text.h"
#include "shared/permutation_text.h"
#include "store/password_store.h"

using namespace noctivor;

int main(int argc, char** argv) {
    // Before anything opens a file, so that no file takes the number of a
    // closed standard stream.
    host::OpenMissingStandardDescriptors();
    const platform::CommandLine line = platform::ParseCommandLine({argv, argv + argc});
    switch (line.request) {
        case platform::CommandLine::Request::kRefused:
            std::fprintf(stderr, "noctivor: %s\nTry 'noctivor --help'.\n", line.problem.c_str());
            return static_cast<int>(services::ExitStatus::kBadSetting);
        case platform::CommandLine::Request::kHelp:
            std::fputs(platform::HelpText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case platform::CommandLine::Request::kVersion:
            std::fputs(platform::VersionText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case platform::CommandLine::Request::kRun:
            break;
    }
    const platform::RunSettings run = platform::SettingsForRun(line, platform::ReadProcessEnvironment(),
                                                               platform::HomeDirectoryFromUserDatabase);
    const platform::Environment& environment = run.backend.environment;

    // Settings are checked before the screen is taken.
    std::string problem;
    const std::string text = environment.Get("NOCTIVOR_PERMUTATION_TEXT").value_or(kDefaultPermutationText);
    const auto permutation = PermutationText::Parse(text, problem);
    if (!permutation) {
        std::fprintf(stderr, "noctivor: PermutationText refused: %s\n", problem.c_str());
        return static_cast<int>(services::ExitStatus::kBadSetting);
    }
    const platform::DisplayChoice choice = platform::ChooseDisplay(environment);
    if (!choice.problem.empty()) {
        std::fprintf(stderr, "noctivor: %s\n", choice.problem.c_str());
        return static_cast<int>(services::ExitStatus::kBadSetting);
    }

    // Signals the parent ignored stay ignored; the others are caught before
    // the display is taken, so that every ending gives it back.
    host::StopSignals::Install();
    host::FatalSignals::Install();
    // A closed output pipe must not kill the run before the display is restored.
    std::signal(SIGPIPE, SIG_IGN);
    auto backend = backends::StartBackend(choice, run.backend);
    services::Services& services = backend->services();
    platform::RunReport report;
    report.status = dos::RunAndFinish(
        services,
        [&] {
            dialogue::PasswordDialogue dialogue(services, *permutation);
            dialogue.Run();
        },
        &report.failure);
    backend.reset();  // the window closed, the terminal given back: now a note may follow

    if (!run.quiet) {
        report.passwordPath = dos::DriveMap(run.backend.driveC)
                                  .HostPath(store::kPasswordFileName)
                                  .value_or(run.backend.driveC + "/DUSKVEIL.CFG");
        report.headless = choice.candidates == std::vector<platform::DisplayKind>{platform::DisplayKind::kHeadless};
        if (const auto note = platform::NoteAfterRun(report, platform::LookAtFile)) {
            std::fprintf(stderr, "%s\n", note->c_str());
        }
    }
    return static_cast<int>(report.status);
}
