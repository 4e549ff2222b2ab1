// noctivor in a web page: the entry points the page calls. The page writes the
// chosen password file into drive C: (the module's in-memory /drive-c), or the
// chosen disk image into /disk as drive C:, runs the dialogue, and after a save
// reads the new bytes back to offer them.
#include <optional>
#include <string>

#include "app/dialogue_run.h"
#include "app/run_notes.h"
#include "app/settings/permutation_setting.h"
#include "app/user_notes.h"
#include "backends/browser/browser_backend.h"
#include "platform/dos/drive_map.h"
#include "store/password_store.h"

using namespace noctivor;

namespace {

constexpr const char* kDriveC = "/drive-c";
// Where the page puts a chosen disk image, under its own name.
constexpr const char* kImageFolder = "/disk";

// The note after the last run, as the native program writes it on standard error.
std::string lastNote;

// The text the native program prints when it refuses the setting; empty when
// the text is accepted. An empty text stands for the shipped one.
std::string RefusalOf(const std::string& text, std::optional<PermutationText>& permutation) {
    std::string refusal;
    permutation =
        app::settings::ReadPermutationText(text.empty() ? std::nullopt : std::optional<std::string>(text), refusal);
    return refusal;
}

// The page's drive C: is no folder of the user's: a note names the file (or
// the image) alone.
std::string WithoutDriveFolder(std::string note) {
    for (const std::string& folder : {std::string(kDriveC) + "/", std::string(kImageFolder) + "/"}) {
        for (std::size_t at = note.find(folder); at != std::string::npos; at = note.find(folder, at)) {
            note.erase(at, folder.size());
        }
    }
    return note;
}

// Where the page's drive C: keeps the password file; a disk image holds it
// inside, and the notes name the image.
std::string PasswordPath(const std::string& driveC) {
    const platform::dos::DriveMap drives(driveC);
    if (drives.IsImage()) return driveC;
    return drives.HostPath(store::kPasswordFileName).value_or(driveC + "/DUSKVEIL.CFG");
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
// `fixedClock` below 0 means the browser's own clock. `firstFile` non-zero
// asks only for a new password and saves a file that does not exist yet, as
// the native --create. `image` names the disk image the page put in /disk as
// drive C:; empty, drive C: is the folder /drive-c.
int noctivor_run(const char* permutationText, double fixedClock, int firstFile, const char* image) {
    lastNote.clear();
    std::optional<PermutationText> permutation;
    const std::string refusal = RefusalOf(permutationText, permutation);
    // The page's console hears the refusal as a terminal would; the page shows it.
    if (!refusal.empty()) {
        lastNote = refusal;
        return app::UserNotes(false, {}, nullptr).Refuse(refusal, false);
    }
    const std::string driveC = *image != '\0' ? std::string(kImageFolder) + "/" + image : std::string(kDriveC);
    const app::settings::DriveSettings drive{driveC, {}};
    app::RunReport report;
    // A failure is said in words at once, as after the end, while its report
    // waits for a key. The file is looked up for it only then: before the
    // first painting, the look costs a cold walk through the file system's code.
    const auto failureWords = [&driveC](const platform::services::FatalError& failure) {
        app::RunReport failed;
        failed.passwordPath = PasswordPath(driveC);
        failed.status = platform::services::ExitStatus::kFatal;
        failed.failure = failure;
        const auto note = app::NoteAfterRun(failed, app::LookAtFile);
        return note ? WithoutDriveFolder(*note) : std::string();
    };
    {
        const auto backend = backends::MakeBrowserBackend(
            drive, fixedClock >= 0 ? std::optional(fixedClock) : std::nullopt, failureWords);
        report = app::RunDialogue(*backend, *permutation, firstFile != 0);
    }
    report.passwordPath = PasswordPath(driveC);  // spelt as the run left it
    if (const auto note = app::NoteAfterRun(report, app::LookAtFile)) lastNote = WithoutDriveFolder(*note);
    return static_cast<int>(report.status);
}

// The note after the last run ("noctivor: ..."), or "" when there is none.
const char* noctivor_run_note() { return lastNote.c_str(); }

}  // extern "C"
