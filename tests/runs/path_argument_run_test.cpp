// Whole runs of the real program given a PATH: drive C:'s folder, or the
// password file in it named in any letter case, which is then the file used;
// a file of another name is refused before the screen is taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/test_support.h"

namespace noctivor::testing {
namespace {

namespace fs = std::filesystem;

const std::string kStored = PasswordFileBytes("ABC", 5);

class PathArgumentRunTest : public ::testing::Test {
protected:
    ProgramResult Run(const std::vector<std::string>& arguments, const std::string& keys) {
        // The variable names another drive: PATH wins over it.
        return RunProgram({{"NOCTIVOR_DISPLAY", "headless"},
                           {"NOCTIVOR_SCREENSHOTS", shots.path().string()},
                           {"NOCTIVOR_DRIVE_C", elsewhere.path().string()}},
                          keys, arguments);
    }
    void Empty() {
        for (const auto& entry : fs::directory_iterator(drive.path())) fs::remove(entry.path());
    }

    TempDir drive;
    TempDir elsewhere;
    TempDir shots;
};

TEST_F(PathArgumentRunTest, AFolderIsDriveC) {
    WriteFileBytes(drive.File("DUSKVEIL.CFG"), kStored);
    WriteFileBytes(elsewhere.File("DUSKVEIL.CFG"), kStored);
    const ProgramResult result = Run({drive.path().string(), "--quiet"}, "ABCnew1\r");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(StoredPasswordIn(drive.path().string()), "NEW1");
    EXPECT_EQ(ReadFileBytes(elsewhere.File("DUSKVEIL.CFG")), kStored);
}

TEST_F(PathArgumentRunTest, APasswordFileInAnyCaseIsTheFileUsed) {
    for (const char* spelling : {"DUSKVEIL.CFG", "duskveil.cfg", "DuskVeil.Cfg"}) {
        Empty();
        WriteFileBytes(drive.File(spelling), kStored);
        const ProgramResult result = Run({drive.File(spelling)}, "ABCnew1\r");
        EXPECT_EQ(result.status, 0) << spelling << result.out << result.err;
        EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{spelling}) << "saved under its own name";
        EXPECT_NE(ReadFileBytes(drive.File(spelling)), kStored) << spelling;
    }

    // Two spellings side by side: the one named is used, the other left alone.
    Empty();
    const std::string other = PasswordFileBytes("XYZ", 9);
    WriteFileBytes(drive.File("DUSKVEIL.CFG"), other);
    WriteFileBytes(drive.File("duskveil.cfg"), kStored);
    const ProgramResult result = Run({drive.File("duskveil.cfg")}, "ABCnew1\r");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), other);
    EXPECT_NE(ReadFileBytes(drive.File("duskveil.cfg")), kStored);
}

TEST_F(PathArgumentRunTest, APasswordFileNotThereYetIsMadeUnderTheNameGiven) {
    const ProgramResult result = Run({"--create", drive.File("duskveil.cfg")}, "new1\r");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"duskveil.cfg"});
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));

    // Without --create, the design's report for a file that is missing.
    const ProgramResult missing = Run({drive.File("gone/DUSKVEIL.CFG")}, "ABC");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "\nPath not found in module NOCTIVOR at address 1F3A:0120\n");
}

TEST_F(PathArgumentRunTest, AFileOfAnotherNameIsRefusedBeforeTheScreenIsTaken) {
    WriteFileBytes(drive.File("DUSKVEIL.CFG"), kStored);
    WriteFileBytes(drive.File("DUSKVEIL.BAK"), kStored);
    const ProgramResult result = Run({drive.File("DUSKVEIL.BAK")}, "ABCnew1\r");
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "noctivor: '" + drive.File("DUSKVEIL.BAK") +
                  "' is neither a folder, a password file named DUSKVEIL.CFG nor a disk image (the image is " +
                  std::to_string(kStored.size()) + " bytes, less than one sector)\nTry 'noctivor --help'.\n");
    EXPECT_TRUE(fs::is_empty(shots.path()));
    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), kStored);
    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.BAK")), kStored);
}

}  // namespace
}  // namespace noctivor::testing
