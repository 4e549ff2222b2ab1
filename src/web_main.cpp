// noctivor in a web page: the entry points the page calls. The page writes the
// chosen password file into drive C: (the module's in-memory /drive-c), runs
// the dialogue, and after a save reads the new bytes back to offer them.
#include <cstdio>
#include <optional>
#include <string>

#include "backends/browser/browser_backend.h"
#include "dialogue/password_dialogue.h"
#include "platform/dos/run_finish.h"
#include "app/environment.h"
#include "app/permutation_setting.h"

using namespace noctivor;

namespace {

constexpr const char* kDriveC = "/drive-c";

// The text the native program prints when it refuses the setting; empty when
// the text is accepted. An empty text stands for the shipped one.
std::string RefusalOf(const std::string& text, std::optional<PermutationText>& permutation) {
    std::string refusal;
    permutation = app::ReadPermutationText(text.empty() ? std::nullopt : std::optional<std::string>(text), refusal);
    return refusal;
}

}  // namespace

extern "C" {

// The refusal message for a PermutationText, or "" when it is accepted.
const char* noctivor_check_permutation_text(const char* text) {
    static std::string refusal;
    std::optional<PermutationText> permutation;
    refusal = RefusalOf(text, permutation);
    return refusal.c_str();
}

// One whole run on the canvas; the exit status of the native program.
// `fixedClock` below 0 means the browser's own clock.
int noctivor_run(const char* permutationText, double fixedClock) {
    std::optional<PermutationText> permutation;
    const std::string refusal = RefusalOf(permutationText, permutation);
    if (!refusal.empty()) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return static_cast<int>(platform::services::ExitStatus::kBadSetting);
    }
    const app::BackendSettings settings{app::Environment{}, kDriveC, {}};
    const auto backend =
        backends::MakeBrowserBackend(settings, fixedClock >= 0 ? std::optional(fixedClock) : std::nullopt);
    platform::services::Services& services = backend->services();
    const platform::services::ExitStatus status = platform::dos::RunAndFinish(services, [&] {
        dialogue::PasswordDialogue dialogue(services, *permutation);
        dialogue.Run();
    });
    return static_cast<int>(status);
}

}  // extern "C"
