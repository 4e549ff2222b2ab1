#include "app/drive_question.h"

#include <utility>

#include "app/settings/remembered_drive.h"

namespace noctivor::app {

std::optional<int> TakeFileAnswer(settings::RunSettings& run, const std::optional<settings::FileAnswer>& answer,
                                  const UserNotes& notes) {
    using platform::services::ExitStatus;
    if (!answer) return std::nullopt;
    switch (answer->kind) {
        case settings::FileAnswer::Kind::kChosen: {
            std::string refusal;
            auto drive = settings::ChosenDrive(answer->path, refusal);
            if (!drive) return notes.Refuse(refusal, true);
            settings::UseDrive(run, std::move(*drive));
            run.askForFileIn.reset();
            return std::nullopt;
        }
        case settings::FileAnswer::Kind::kCancelled:
        case settings::FileAnswer::Kind::kStopped:
            notes.Tell("noctivor: " + settings::NotChosenNote(), ExitStatus::kInterrupted, false);
            return static_cast<int>(ExitStatus::kInterrupted);
        case settings::FileAnswer::Kind::kNoChooser:
            break;
    }
    notes.Tell("noctivor: " + settings::NoChooserNote(run.backend.drive.driveC), ExitStatus::kFatal, true);
    return static_cast<int>(ExitStatus::kFatal);
}

std::string RememberedAfterRun(const settings::RunSettings& run, platform::services::ExitStatus status) {
    using platform::services::ExitStatus;
    const settings::DriveSettings& drive = run.backend.drive;
    if (!run.rememberedDriveFile || drive.driveOrigin == settings::DriveOrigin::kGiven) return {};
    if (drive.driveOrigin == settings::DriveOrigin::kChosen) {
        const bool read = status == ExitStatus::kSaved || status == ExitStatus::kTooManyWrongKeys;
        if (!read || !settings::RememberDrive(*run.rememberedDriveFile, drive.driveC)) return {};
    }
    return settings::RememberedNote(drive.driveOrigin, *run.rememberedDriveFile);
}

}  // namespace noctivor::app
