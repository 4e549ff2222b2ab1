#include "app/drive_question.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/settings/remembered_drive.h"
#include "support/test_support.h"

namespace noctivor::app {
namespace {

using platform::services::ExitStatus;
using settings::DriveOrigin;
using settings::FileAnswer;

// A window run's settings as they stand when the window asks: the default
// folder, which holds no file, and where a chosen folder is remembered.
settings::RunSettings AskingRun(const testing::TempDir& home) {
    settings::RunSettings run;
    run.home = home.path().string();
    run.rememberedDriveFile = home.File(".config/noctivor/drive-c");
    settings::UseDrive(run, {home.File(".local/share/noctivor"), {}, DriveOrigin::kGiven});
    run.askForFileIn = run.home;
    return run;
}

TEST(TakeFileAnswerTest, TheFileChosenIsDriveCAndEveryOtherAnswerEndsTheRun) {
    testing::TempDir home;
    std::filesystem::create_directories(home.File("dos/c"));
    testing::WriteFileBytes(home.File("dos/c/DUSKVEIL.CFG"), "");
    testing::WriteFileBytes(home.File("notes.txt"), "");
    struct Case {
        const char* what;
        std::optional<FileAnswer> answer;
        std::optional<int> status;
        std::string driveC;  // "" for the default folder, unchanged
    } cases[] = {
        {"no window asked", std::nullopt, std::nullopt, ""},
        {"the file chosen", FileAnswer{FileAnswer::Kind::kChosen, home.File("dos/c/DUSKVEIL.CFG")}, std::nullopt,
         home.File("dos/c")},
        {"a file that is no password file", FileAnswer{FileAnswer::Kind::kChosen, home.File("notes.txt")}, 5, ""},
        {"the chooser closed", FileAnswer{FileAnswer::Kind::kCancelled, ""}, 4, ""},
        {"a stop signal", FileAnswer{FileAnswer::Kind::kStopped, ""}, 4, ""},
        {"no chooser to show", FileAnswer{FileAnswer::Kind::kNoChooser, ""}, 1, ""},
    };
    const UserNotes notes(true, {}, nullptr);
    for (const Case& c : cases) {
        settings::RunSettings run = AskingRun(home);
        const std::string defaultFolder = run.backend.drive.driveC;
        EXPECT_EQ(TakeFileAnswer(run, c.answer, notes), c.status) << c.what;
        const bool chosen = !c.driveC.empty();
        EXPECT_EQ(run.backend.drive.driveC, chosen ? c.driveC : defaultFolder) << c.what;
        EXPECT_EQ(run.backend.drive.driveOrigin, chosen ? DriveOrigin::kChosen : DriveOrigin::kGiven) << c.what;
        // The backends started next show the folder chosen in their titles.
        EXPECT_EQ(run.backend.window.title.find("C: is ~/dos/c (chosen)") != std::string::npos, chosen)
            << c.what << ": " << run.backend.window.title;
        EXPECT_EQ(run.backend.terminal.title, run.backend.window.title) << c.what;
        EXPECT_EQ(run.askForFileIn.has_value(), !chosen) << c.what;
    }
}

TEST(RememberedAfterRunTest, AChosenFolderIsRememberedOnceItsFileWasRead) {
    struct Case {
        DriveOrigin origin;
        ExitStatus status;
        bool remembers;  // drive-c is written
        bool noted;
    } cases[] = {
        {DriveOrigin::kChosen, ExitStatus::kSaved, true, true},
        {DriveOrigin::kChosen, ExitStatus::kTooManyWrongKeys, true, true},
        {DriveOrigin::kChosen, ExitStatus::kFatal, false, false},
        {DriveOrigin::kChosen, ExitStatus::kInterrupted, false, false},
        {DriveOrigin::kRemembered, ExitStatus::kSaved, false, true},
        {DriveOrigin::kRemembered, ExitStatus::kFatal, false, true},
        {DriveOrigin::kGiven, ExitStatus::kSaved, false, false},
    };
    for (const Case& c : cases) {
        testing::TempDir home;
        settings::RunSettings run = AskingRun(home);
        settings::UseDrive(run, {home.File("dos/c"), {}, c.origin});
        const std::string note = RememberedAfterRun(run, c.status);
        const std::string where =
            std::to_string(static_cast<int>(c.origin)) + "/" + std::to_string(static_cast<int>(c.status));
        EXPECT_EQ(note, c.noted ? settings::RememberedNote(c.origin, *run.rememberedDriveFile) : "") << where;
        EXPECT_EQ(settings::ReadRememberedDrive(*run.rememberedDriveFile),
                  c.remembers ? std::optional<std::string>(home.File("dos/c")) : std::nullopt)
            << where;
    }
}

TEST(RememberedAfterRunTest, NothingIsSaidOfAFolderThatCouldNotBeRemembered) {
    testing::TempDir home;
    testing::WriteFileBytes(home.File(".config"), "");  // a file where the folder would be made
    settings::RunSettings run = AskingRun(home);
    settings::UseDrive(run, {home.File("dos/c"), {}, DriveOrigin::kChosen});
    EXPECT_EQ(RememberedAfterRun(run, ExitStatus::kSaved), "");
}

}  // namespace
}  // namespace noctivor::app
