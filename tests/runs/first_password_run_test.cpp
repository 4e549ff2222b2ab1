// Whole runs of the real program with --create: the first password file of a
// drive that has none, from the new password and Enter alone; refused before
// the screen is taken where a file is there; and refused at the save, the
// other file left as it is, where one appeared while the run went on.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "support/program_driver.h"
#include "support/test_support.h"
#include "support/traced_program.h"

namespace noctivor::testing {
namespace {

namespace fs = std::filesystem;

const std::string kOtherFile = PasswordFileBytes("ABC", 5);

class FirstPasswordRunTest : public ::testing::Test {
protected:
    ProgramResult Run(const std::vector<std::string>& arguments, const std::string& keys) {
        return RunProgram({{"NOCTIVOR_DISPLAY", "headless"}, {"NOCTIVOR_SCREENSHOTS", shots.path().string()}}, keys,
                          arguments);
    }
    bool ScreenTaken() const { return !fs::is_empty(shots.path()); }

    TempDir drive;
    TempDir shots;
};

TEST_F(FirstPasswordRunTest, MakesTheFirstFileOfAnEmptyDriveFromTheNewPasswordAlone) {
    const ProgramResult result = Run({"--create", "-C", drive.path()}, "dusk\r");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
    EXPECT_EQ(StoredPasswordIn(drive.path().string()), "DUSK");
    // Byte for byte, CR LF, the file of one of the rows a save may choose.
    const std::string bytes = ReadFileBytes(drive.File("DUSKVEIL.CFG"));
    int rows = 0;
    for (int row = 2; row <= 33; ++row) rows += bytes == PasswordFileBytes("DUSK", row) ? 1 : 0;
    EXPECT_EQ(rows, 1) << bytes;
    // A screenshot before each of the five keys and one at the end: no key
    // went to a verify phase.
    EXPECT_EQ(DirectoryEntries(shots.path()).size(), 6u);
}

TEST_F(FirstPasswordRunTest, IsRefusedBeforeTheScreenIsTakenWhereAFileIsThere) {
    for (const char* spelling : {"DUSKVEIL.CFG", "duskveil.cfg"}) {
        for (const auto& entry : fs::directory_iterator(drive.path())) fs::remove(entry.path());
        WriteFileBytes(drive.File(spelling), kOtherFile);
        const ProgramResult result = Run({"--create", "-C", drive.path()}, "new1\r");
        EXPECT_EQ(result.status, 5) << spelling;
        EXPECT_EQ(result.out, "") << spelling;
        EXPECT_EQ(result.err, "noctivor: --create makes a first password file, and " + drive.File(spelling) +
                                  " is there already; run noctivor without --create to change its password\n");
        EXPECT_EQ(ReadFileBytes(drive.File(spelling)), kOtherFile) << spelling;
        EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{spelling});
    }
    EXPECT_FALSE(ScreenTaken());
}

TEST_F(FirstPasswordRunTest, AnotherSpellingThatAppearsDuringTheRenameIsSaid) {
    // Past the last look under the lock, "duskveil.cfg" comes beside the new
    // file: both stay (neither is this run's to take away), the run is saved,
    // and the clash is said rather than left for the screen saver to meet.
    if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
    const std::string target = drive.File("DUSKVEIL.CFG");
    const std::string other = drive.File("duskveil.cfg");
    TracedRun run(drive.path().string(), {"renameat2:delay_enter=4000000"}, {"--create"});
    ASSERT_TRUE(run.WaitsForKeys());
    run.Type("new1\r");
    ASSERT_TRUE(run.HeldAt(SYS_renameat2));
    WriteFileBytes(other, kOtherFile);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_NE(run.Errors().find("noctivor: " + other +
                                ": came into being beside the first file this run saved, the same name to DOS and the "
                                "screen saver; remove the one that is not wanted (File exists)\n"),
              std::string::npos)
        << run.Errors();
    EXPECT_EQ(ReadFileBytes(other), kOtherFile);
    EXPECT_EQ(DirectoryEntries(drive.path()), (std::set<std::string>{"DUSKVEIL.CFG", "duskveil.cfg"}));
    fs::remove(other);
    EXPECT_EQ(StoredPasswordIn(drive.path().string()), "NEW1");
}

TEST_F(FirstPasswordRunTest, AFileThatAppearsBeforeTheSaveIsLeftAsItIs) {
    if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
    const std::string target = drive.File("DUSKVEIL.CFG");
    struct Moment {
        const char* what;
        std::vector<std::string> held;
        long heldAt;  // the system call the file appears during; 0: before the keys
        const char* report;
    } moments[] = {
        {"while the new password is typed", {}, 0, "\nPermission denied in module NOCTIVOR at address 1F3A:0220\n"},
        {"while the temporary file is flushed",
         {"fsync:delay_enter=4000000:when=1"},
         SYS_fsync,
         "\nPermission denied in module NOCTIVOR at address 1F3A:0260\n"},
        // After the last look under the lock: the rename itself refuses.
        {"while the run renames its temporary file",
         {"renameat2:delay_enter=4000000"},
         SYS_renameat2,
         "\nPermission denied in module NOCTIVOR at address 1F3A:0260\n"},
    };
    for (const Moment& moment : moments) {
        for (const auto& entry : fs::directory_iterator(drive.path())) fs::remove(entry.path());
        TracedRun run(drive.path().string(), moment.held, {"--create"});
        ASSERT_TRUE(run.WaitsForKeys()) << moment.what;
        EXPECT_FALSE(fs::exists(target)) << moment.what;
        if (moment.heldAt != 0) {
            run.Type("new1\r");
            ASSERT_TRUE(run.HeldAt(moment.heldAt)) << moment.what;
            WriteFileBytes(target, kOtherFile);
        } else {
            WriteFileBytes(target, kOtherFile);
            run.Type("new1\r");
        }
        EXPECT_EQ(run.Wait(), 1) << moment.what;
        EXPECT_EQ(run.Output(), moment.report) << moment.what;
        EXPECT_EQ(run.Errors(), "noctivor: " + target +
                                    ": came into being while this run made a first one; nothing was saved; run "
                                    "noctivor without --create to change it\n")
            << moment.what;
        EXPECT_EQ(ReadFileBytes(target), kOtherFile) << moment.what;
        EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"}) << moment.what;
    }
}

}  // namespace
}  // namespace noctivor::testing
