#include "app/dialogue_run.h"

#include "dialogue/password_dialogue.h"
#include "platform/dos/console_clock_random.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/run_finish.h"
#include "store/password_store.h"

namespace noctivor::app {

RunReport RunDialogue(Backend& backend, const PermutationText& permutation, bool firstFile) {
    platform::services::Services& services = backend.services();
    RunReport report;
    report.status = platform::dos::RunAndFinish(
        services,
        [&] {
            dialogue::PasswordDialogue dialogue(services, permutation);
            if (firstFile) {
                dialogue.RunFirstPassword();
            } else {
                dialogue.Run();
            }
        },
        &report.failure);
    report.warnings = services.files.Warnings();
    report.notices = backend.Notices();
    report.window = backend.ShowsWindow();
    return report;
}

std::optional<RunReport> SaveThatWouldFail(const settings::RunSettings& settings) {
    const settings::DriveSettings& drive = settings.backend.drive;
    auto blocked = platform::dos::SaveWouldFail(platform::dos::DriveMap(drive.driveC, drive.namedPasswordFile),
                                                store::kPasswordFileName, settings.create);
    if (!blocked) return std::nullopt;
    // In the words the save's own failure would have had.
    platform::dos::StdoutConsole(false).ShowReport(platform::dos::FatalReportText(*blocked));
    RunReport report;
    report.status = platform::services::ExitStatus::kFatal;
    report.failure = std::move(blocked);
    report.passwordPath = settings::PasswordFileHostPath(drive);
    report.window = settings.refusalWindowNamed;
    return report;
}

}  // namespace noctivor::app
