#include "app/settings/remembered_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/test_support.h"

namespace noctivor::app::settings {
namespace {

Environment WithVariables(std::map<std::string, std::string> variables) {
    Environment environment;
    environment.variables = std::move(variables);
    return environment;
}

TEST(RememberedDriveTest, LivesInTheUsersConfigurationFolder) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::optional<std::string> file;
    } cases[] = {
        {{{"XDG_CONFIG_HOME", "/home/me/cfg"}, {"HOME", "/home/me"}}, "/home/me/cfg/noctivor/drive-c"},
        {{{"HOME", "/home/me"}}, "/home/me/.config/noctivor/drive-c"},
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/me"}}, "/home/me/.config/noctivor/drive-c"},
        {{{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/me"}}, "/home/me/.config/noctivor/drive-c"},  // relative: ignored
        {{{"HOME", "relative"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(RememberedDriveFile(WithVariables(c.variables)), c.file);
}

TEST(RememberedDriveTest, ReadsOneAbsoluteLineOnly) {
    EXPECT_EQ(RememberedDriveOf("/home/me/dos/c\n"), "/home/me/dos/c");
    EXPECT_EQ(RememberedDriveOf("/home/me/dos/c"), "/home/me/dos/c");
    EXPECT_EQ(RememberedDriveOf(RememberedDriveText("/home/me/my dos")), "/home/me/my dos");
    EXPECT_EQ(RememberedDriveOf("/a\n/b\n"), "/a");
    EXPECT_EQ(RememberedDriveOf("dos/c\n"), std::nullopt);
    EXPECT_EQ(RememberedDriveOf(""), std::nullopt);
    EXPECT_EQ(RememberedDriveOf("/a\tb\n"), std::nullopt);
}

TEST(RememberedDriveTest, IsWrittenWithItsFoldersAndReadBack) {
    testing::TempDir home;
    const std::string file = home.File(".config/noctivor/drive-c");
    ASSERT_TRUE(RememberDrive(file, "/home/me/dos/c"));
    EXPECT_EQ(ReadRememberedDrive(file), "/home/me/dos/c");
    struct stat info {};
    ASSERT_EQ(stat(home.File(".config/noctivor").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Again: the file replaced whole, no temporary left beside it.
    ASSERT_TRUE(RememberDrive(file, "/home/me/other"));
    EXPECT_EQ(ReadRememberedDrive(file), "/home/me/other");
    EXPECT_EQ(testing::DirectoryEntries(home.File(".config/noctivor")), (std::set<std::string>{"drive-c"}));
}

TEST(RememberedDriveTest, NothingFromWhatIsNoFileOfTheUsers) {
    testing::TempDir home;
    EXPECT_EQ(ReadRememberedDrive(home.File("missing")), std::nullopt);
    std::filesystem::create_directory(home.File("folder"));
    EXPECT_EQ(ReadRememberedDrive(home.File("folder")), std::nullopt);
    testing::WriteFileBytes(home.File("target"), "/home/me/dos/c\n");
    std::filesystem::create_symlink(home.File("target"), home.File("link"));
    EXPECT_EQ(ReadRememberedDrive(home.File("link")), std::nullopt);  // a link is not followed
    // A file where its folder should be: not written, and errno says why.
    testing::WriteFileBytes(home.File("blocker"), "");
    EXPECT_FALSE(RememberDrive(home.File("blocker/noctivor/drive-c"), "/x"));
    EXPECT_EQ(errno, ENOTDIR);
}

}  // namespace
}  // namespace noctivor::app::settings
