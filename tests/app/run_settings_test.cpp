#include "app/run_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace noctivor::app {
namespace {

// A user database of two users; "" is the user running the program.
std::optional<std::string> FakeHome(const std::string& user) {
    if (user.empty()) return "/home/me-from-passwd";
    if (user == "ann") return "/home/ann";
    if (user == "rooted") return "/";
    return std::nullopt;
}

Environment WithVariables(std::map<std::string, std::string> variables) {
    Environment environment;
    environment.variables = std::move(variables);
    return environment;
}

TEST(ExpandTildeTest, ExpandsAsAShellDoes) {
    struct Case {
        const char* path;
        std::map<std::string, std::string> variables;
        const char* expanded;
    } cases[] = {
        {"~", {{"HOME", "/home/me"}}, "/home/me"},
        {"~/dos/c", {{"HOME", "/home/me"}}, "/home/me/dos/c"},
        {"~/dos/c", {{"HOME", "/"}}, "/dos/c"},
        {"~/dos/c", {}, "/home/me-from-passwd/dos/c"},
        {"~/dos/c", {{"HOME", ""}}, "/home/me-from-passwd/dos/c"},
        {"~ann", {{"HOME", "/home/me"}}, "/home/ann"},
        {"~ann/dos/c", {{"HOME", "/home/me"}}, "/home/ann/dos/c"},
        {"~rooted/c", {}, "/c"},
        {"~nobody-here/c", {{"HOME", "/home/me"}}, "~nobody-here/c"},
        {"/dos/~/c", {{"HOME", "/home/me"}}, "/dos/~/c"},
        {"dos/c", {{"HOME", "/home/me"}}, "dos/c"},
        {"", {{"HOME", "/home/me"}}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandTilde(c.path, WithVariables(c.variables), FakeHome), c.expanded) << c.path;
    }
}

TEST(RunSettingsTest, TheOptionWinsOverItsVariable) {
    CommandLine line;
    line.driveC = "/from/option";
    line.display = "headless";
    line.quiet = true;
    const RunSettings run = SettingsForRun(
        line, WithVariables({{"NOCTIVOR_DRIVE_C", "/from/variable"}, {"NOCTIVOR_DISPLAY", "window"}}), FakeHome);
    EXPECT_EQ(run.backend.driveC, "/from/option");
    EXPECT_EQ(run.backend.display.candidates, std::vector<DisplayKind>{DisplayKind::kHeadless});
    EXPECT_TRUE(run.backend.display.named);
    EXPECT_EQ(run.backend.environment.Get("NOCTIVOR_DISPLAY"), "window") << "the option is not written back";
    EXPECT_TRUE(run.quiet);
}

TEST(RunSettingsTest, WithoutOptionsTheVariablesWorkAsBefore) {
    const RunSettings run =
        SettingsForRun({}, WithVariables({{"NOCTIVOR_DRIVE_C", "rel/c"}, {"NOCTIVOR_DISPLAY", "terminal"}}), FakeHome);
    EXPECT_EQ(run.backend.driveC, "rel/c");
    EXPECT_EQ(run.backend.display.candidates, std::vector<DisplayKind>{DisplayKind::kTerminal});
    EXPECT_TRUE(run.backend.display.named);
    EXPECT_FALSE(run.quiet);
}

TEST(RunSettingsTest, ExpandsTildeInTheVariableAndTheOption) {
    const auto env = WithVariables({{"HOME", "/home/me"}, {"NOCTIVOR_DRIVE_C", "~/dos/c"}});
    EXPECT_EQ(SettingsForRun({}, env, FakeHome).backend.driveC, "/home/me/dos/c");
    CommandLine line;
    line.driveC = "~ann/c";  // as from --drive-c=~ann/c, which the shell leaves alone
    EXPECT_EQ(SettingsForRun(line, env, FakeHome).backend.driveC, "/home/ann/c");
}

TEST(RunSettingsTest, TheDefaultFolderWhenNothingNamesDriveC) {
    struct Case {
        std::map<std::string, std::string> variables;
        const char* driveC;
    } cases[] = {
        {{{"HOME", "/home/me"}}, "/home/me/.local/share/noctivor"},
        {{{"HOME", "/home/me"}, {"NOCTIVOR_DRIVE_C", ""}}, "/home/me/.local/share/noctivor"},
        {{{"HOME", "/home/me"}, {"XDG_DATA_HOME", "/data"}}, "/data/noctivor"},
        {{{"HOME", "/home/me"}, {"XDG_DATA_HOME", "relative"}}, "/home/me/.local/share/noctivor"},  // ignored
        {{{"HOME", "/home/me"}, {"XDG_DATA_HOME", ""}}, "/home/me/.local/share/noctivor"},
        {{{"XDG_DATA_HOME", "/data"}}, "/data/noctivor"},
        {{{"HOME", ""}}, "./noctivor"},
        {{}, "./noctivor"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultDriveC(WithVariables(c.variables)), c.driveC);
        EXPECT_EQ(SettingsForRun({}, WithVariables(c.variables), FakeHome).backend.driveC, c.driveC);
    }
}

TEST(RunSettingsTest, APathIsTheFolderOrThePasswordFileInIt) {
    testing::TempDir drive;
    const std::string folder = drive.path().string();
    testing::WriteFileBytes(drive.File("duskveil.cfg"), "");
    testing::WriteFileBytes(drive.File("notes.txt"), "");
    std::filesystem::create_directory(drive.path() / "sub");
    struct Case {
        std::string path;
        std::string driveC;
        std::string namedFile;
        std::string problem;
    } cases[] = {
        {folder, folder, "", ""},
        {drive.File("sub"), drive.File("sub"), "", ""},
        {drive.File("duskveil.cfg"), folder, "duskveil.cfg", ""},
        {drive.File("DUSKVEIL.CFG"), folder, "DUSKVEIL.CFG", ""},
        {drive.File("sub/DuskVeil.Cfg"), drive.File("sub"), "DuskVeil.Cfg", ""},  // not there yet
        {"DUSKVEIL.CFG", ".", "DUSKVEIL.CFG", ""},
        {drive.File("missing"), drive.File("missing"), "", ""},  // a folder, as with -C
        {drive.File("notes.txt"), "", "",
         "'" + drive.File("notes.txt") +
             "' is neither a folder, a password file named DUSKVEIL.CFG nor a disk image (the image is empty)"},
        {"/dev/null", "", "", "'/dev/null' is neither a folder, a password file named DUSKVEIL.CFG nor a disk image"},
    };
    for (const Case& c : cases) {
        CommandLine line;
        line.path = c.path;
        const RunSettings run = SettingsForRun(line, WithVariables({{"NOCTIVOR_DRIVE_C", "/from/variable"}}), FakeHome);
        EXPECT_EQ(run.problem, c.problem) << c.path;
        if (!c.problem.empty()) continue;
        EXPECT_EQ(run.backend.driveC, c.driveC) << c.path << ": PATH wins over the variable";
        EXPECT_EQ(run.backend.namedPasswordFile, c.namedFile) << c.path;
    }
}

}  // namespace
}  // namespace noctivor::app
