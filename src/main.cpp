// noctivor: changes the screen saver's password in DUSKVEIL.CFG.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "backends/backends.h"
#include "dialogue/password_dialogue.h"
#include "dos/drive_map.h"
#include "dos/fatal_signals.h"
#include "dos/run_finish.h"
#include "dos/standard_descriptors.h"
#include "dos/stop_signals.h"
#include "platform/display_choice.h"
#include "platform/environment.h"
#include "shared/default_permutation_text.h"
#include "shared/permutation_text.h"

using namespace noctivor;

int main() {
    // Before anything opens a file, so that no file takes the number of a
    // closed standard stream.
    platform::OpenMissingStandardDescriptors();
    const platform::Environment environment = platform::ReadProcessEnvironment();

    // Settings are checked before the screen is taken.
    std::string problem;
    const std::string text = environment.Get("NOCTIVOR_PERMUTATION_TEXT").value_or(kDefaultPermutationText);
    const auto permutation = PermutationText::Parse(text, problem);
    if (!permutation) {
        std::fprintf(stderr, "noctivor: PermutationText refused: %s\n", problem.c_str());
        return static_cast<int>(platform::ExitStatus::kBadSetting);
    }
    const platform::DisplayChoice choice = platform::ChooseDisplay(environment);
    if (!choice.problem.empty()) {
        std::fprintf(stderr, "noctivor: %s\n", choice.problem.c_str());
        return static_cast<int>(platform::ExitStatus::kBadSetting);
    }

    // Signals the parent ignored stay ignored; the others are caught before
    // the display is taken, so that every ending gives it back.
    platform::StopSignals::Install();
    platform::FatalSignals::Install();
    // A closed output pipe must not kill the run before the display is restored.
    std::signal(SIGPIPE, SIG_IGN);
    const platform::BackendSettings settings{
        environment, platform::DefaultDriveC(std::getenv("NOCTIVOR_DRIVE_C"), std::getenv("XDG_DATA_HOME"),
                                             std::getenv("HOME"))};
    const auto backend = platform::StartBackend(choice, settings);
    platform::Services& services = backend->services();
    const platform::ExitStatus status = platform::RunAndFinish(services, [&] {
        dialogue::PasswordDialogue dialogue(services, *permutation);
        dialogue.Run();
    });
    return static_cast<int>(status);
}
