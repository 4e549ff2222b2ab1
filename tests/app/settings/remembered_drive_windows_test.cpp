#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "app/settings/remembered_drive.h"
#include "support/test_support.h"

namespace noctivor::app::settings {
namespace {

Environment WithVariables(std::map<std::string, std::string> variables) {
    Environment environment;
    environment.variables = std::move(variables);
    return environment;
}

TEST(WindowsRememberedDriveTest, LivesInTheUsersApplicationDataNotOnDriveC) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::optional<std::string> file;
    } cases[] = {
        {{{"APPDATA", "C:\\Users\\me\\AppData\\Roaming"}}, "C:\\Users\\me\\AppData\\Roaming\\noctivor\\drive-c"},
        // The default drive C: is %LOCALAPPDATA%\noctivor: the file is not put there.
        {{{"LOCALAPPDATA", "C:\\Users\\me\\AppData\\Local"}}, std::nullopt},
        {{{"APPDATA", "\\\\server\\home\\me"}}, "\\\\server\\home\\me\\noctivor\\drive-c"},
        // Linux's places are no Windows user's.
        {{{"XDG_CONFIG_HOME", "C:\\cfg"}, {"HOME", "C:\\Users\\me"}}, std::nullopt},
        {{{"APPDATA", "AppData\\Roaming"}}, std::nullopt},  // relative: another place from each folder
        {{{"APPDATA", ""}}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(RememberedDriveFile(WithVariables(c.variables)), c.file);
}

TEST(WindowsRememberedDriveTest, ReadsOneAbsoluteWindowsPathOnly) {
    struct Case {
        std::string text;
        std::optional<std::string> folder;
    } cases[] = {
        {"C:\\DOSBox\\c\r\n", "C:\\DOSBox\\c"},
        {"d:/dos/c\n", "d:/dos/c"},  // as Notepad may save it, and with the other slash
        {"\\\\server\\share\\dos c\r\nD:\\other\r\n", "\\\\server\\share\\dos c"},
        {"E:\\", "E:\\"},
        {RememberedDriveText("C:\\Spiele\\DOS \xC3\xA4lter"), "C:\\Spiele\\DOS \xC3\xA4lter"},
        {"dos\\c\r\n", std::nullopt},
        {"C:dos\r\n", std::nullopt},     // relative to drive C:'s working folder
        {"\\dos\\c\r\n", std::nullopt},  // the root of whichever drive is current
        {"/home/me/dos/c\n", std::nullopt},
        {"C:\\a\tb\r\n", std::nullopt},
        {"C:\\a\r\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(RememberedDriveOf(c.text), c.folder) << c.text;
}

TEST(WindowsRememberedDriveTest, IsWrittenWithItsFoldersAndReadBack) {
    testing::TempDir local;
    const std::string file = local.File("noctivor\\drive-c");
    ASSERT_TRUE(RememberDrive(file, "C:\\DOSBox\\c"));
    EXPECT_EQ(ReadRememberedDrive(file), "C:\\DOSBox\\c");
    EXPECT_EQ(testing::ReadFileBytes(file), "C:\\DOSBox\\c\r\n");
    // Again: the file replaced whole, no temporary left beside it.
    ASSERT_TRUE(RememberDrive(file, "\\\\server\\share\\c"));
    EXPECT_EQ(ReadRememberedDrive(file), "\\\\server\\share\\c");
    EXPECT_EQ(testing::DirectoryEntries(local.File("noctivor")), (std::set<std::string>{"drive-c"}));
    // A temporary left by a run cut short is no hindrance.
    testing::WriteFileBytes(file + ".new", "D:\\half");
    ASSERT_TRUE(RememberDrive(file, "D:\\whole"));
    EXPECT_EQ(ReadRememberedDrive(file), "D:\\whole");
    EXPECT_EQ(testing::DirectoryEntries(local.File("noctivor")), (std::set<std::string>{"drive-c"}));
}

TEST(WindowsRememberedDriveTest, NothingFromWhatIsNoFileOrNoPath) {
    testing::TempDir local;
    EXPECT_EQ(ReadRememberedDrive(local.File("missing")), std::nullopt);
    std::filesystem::create_directory(local.File("folder"));
    EXPECT_EQ(ReadRememberedDrive(local.File("folder")), std::nullopt);
    testing::WriteFileBytes(local.File("garbage"), std::string("\x00\x01zz", 4));
    EXPECT_EQ(ReadRememberedDrive(local.File("garbage")), std::nullopt);
    // A file where its folder should be: not written, and errno says why.
    testing::WriteFileBytes(local.File("blocker"), "");
    EXPECT_FALSE(RememberDrive(local.File("blocker\\noctivor\\drive-c"), "C:\\x"));
    EXPECT_EQ(errno, ENOTDIR);
}

}  // namespace
}  // namespace noctivor::app::settings
