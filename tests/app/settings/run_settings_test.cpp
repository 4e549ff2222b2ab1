#include "app/settings/run_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/settings/remembered_drive.h"
#include "support/test_support.h"

namespace noctivor::app::settings {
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
    EXPECT_EQ(run.backend.drive.driveC, "/from/option");
    EXPECT_EQ(run.backend.display.candidates, std::vector<DisplayKind>{DisplayKind::kHeadless});
    EXPECT_TRUE(run.backend.display.named);
    EXPECT_TRUE(run.quiet);
}

TEST(RunSettingsTest, WithoutOptionsTheVariablesWorkAsBefore) {
    const RunSettings run =
        SettingsForRun({}, WithVariables({{"NOCTIVOR_DRIVE_C", "rel/c"}, {"NOCTIVOR_DISPLAY", "terminal"}}), FakeHome);
    EXPECT_EQ(run.backend.drive.driveC, "rel/c");
    EXPECT_EQ(run.backend.display.candidates, std::vector<DisplayKind>{DisplayKind::kTerminal});
    EXPECT_TRUE(run.backend.display.named);
    EXPECT_FALSE(run.quiet);
}

TEST(RunSettingsTest, ExpandsTildeInTheVariableAndTheOption) {
    const auto env = WithVariables({{"HOME", "/home/me"}, {"NOCTIVOR_DRIVE_C", "~/dos/c"}});
    EXPECT_EQ(SettingsForRun({}, env, FakeHome).backend.drive.driveC, "/home/me/dos/c");
    CommandLine line;
    line.driveC = "~ann/c";  // as from --drive-c=~ann/c, which the shell leaves alone
    EXPECT_EQ(SettingsForRun(line, env, FakeHome).backend.drive.driveC, "/home/ann/c");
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
        EXPECT_EQ(SettingsForRun({}, WithVariables(c.variables), FakeHome).backend.drive.driveC, c.driveC);
    }
}

// Why an empty file is no disk image.
const std::string kWhyNotAnImage = "the image is empty";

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
             "' is neither a folder, a password file named DUSKVEIL.CFG nor a disk image (" + kWhyNotAnImage + ")"},
#ifndef _WIN32
        {"/dev/null", "", "", "'/dev/null' is neither a folder, a password file named DUSKVEIL.CFG nor a disk image"},
#endif
    };
    for (const Case& c : cases) {
        CommandLine line;
        line.path = c.path;
        const RunSettings run = SettingsForRun(line, WithVariables({{"NOCTIVOR_DRIVE_C", "/from/variable"}}), FakeHome);
        EXPECT_EQ(run.refusal, c.problem.empty() ? "" : "noctivor: " + c.problem + "\nTry 'noctivor --help'.")
            << c.path;
        if (!c.problem.empty()) continue;
        EXPECT_EQ(run.backend.drive.driveC, c.driveC) << c.path << ": PATH wins over the variable";
        EXPECT_EQ(run.backend.drive.namedPasswordFile, c.namedFile) << c.path;
    }
}

#ifndef _WIN32
// The window's file chooser, and the folder remembered from it, are Linux's
// alone so far.

// Where nothing names drive C:, the settings decide once, at start, whether a
// window run takes the remembered folder, goes on with the default one, or
// asks where the file is and from which folder.
TEST(RunSettingsTest, AWindowRunNamingNoDriveTakesTheRememberedFolderOrAsks) {
    enum class Folder { kDefault, kRemembered, kNamed };
    enum class AskIn { kNothing, kHome, kDefault };
    struct Case {
        const char* what;
        bool remembered = false;       // drive-c remembers a folder holding DUSKVEIL.CFG
        bool rememberedEmpty = false;  // ... a folder without it
        bool defaultFolder = false;    // the default folder is there
        bool defaultFile = false;      // ... and holds the file
        const char* display = "window";
        bool desktop = true;
        bool named = false;
        bool create = false;
        Folder folder = Folder::kDefault;
        AskIn askIn = AskIn::kNothing;
    } cases[] = {
        {"nothing anywhere", false, false, false, false, "window", true, false, false, Folder::kDefault, AskIn::kHome},
        {"an empty default folder", false, false, true, false, "window", true, false, false, Folder::kDefault,
         AskIn::kDefault},
        {"the file in the default folder", false, false, true, true},
        {"the remembered folder", true, false, true, true, "window", true, false, false, Folder::kRemembered},
        {"a remembered folder without the file", false, true, false, false, "window", true, false, false,
         Folder::kDefault, AskIn::kHome},
        {"-C wins over the remembered folder", true, false, false, false, "window", true, true, false, Folder::kNamed},
        {"--create never asks", true, false, false, false, "window", true, false, true},
        {"a headless run never asks", true, false, false, false, "headless"},
        {"nor a window without a desktop", true, false, false, false, "window", false},
    };
    for (const Case& c : cases) {
        testing::TempDir home;
        const std::string defaultFolder = home.File(".local/share/noctivor");
        const std::string rememberedFolder = home.File("dos/c");
        std::filesystem::create_directories(rememberedFolder);
        if (c.remembered) testing::WriteFileBytes(rememberedFolder + "/DUSKVEIL.CFG", "");
        if (c.remembered || c.rememberedEmpty) {
            ASSERT_TRUE(RememberDrive(home.File(".config/noctivor/drive-c"), rememberedFolder));
        }
        if (c.defaultFolder) std::filesystem::create_directories(defaultFolder);
        if (c.defaultFile) testing::WriteFileBytes(defaultFolder + "/DUSKVEIL.CFG", "");
        std::map<std::string, std::string> variables{{"HOME", home.path().string()}};
        if (c.desktop) variables["DISPLAY"] = ":9";
        CommandLine line;
        line.display = c.display;
        line.create = c.create;
        if (c.named) line.driveC = home.File("named");
        const RunSettings run = SettingsForRun(line, WithVariables(variables), FakeHome);
        ASSERT_EQ(run.refusal, "") << c.what;
        const DriveSettings& drive = run.backend.drive;
        switch (c.folder) {
            case Folder::kDefault:
                EXPECT_EQ(drive.driveC, defaultFolder) << c.what;
                break;
            case Folder::kRemembered:
                EXPECT_EQ(drive.driveC, rememberedFolder) << c.what;
                break;
            case Folder::kNamed:
                EXPECT_EQ(drive.driveC, home.File("named")) << c.what;
                break;
        }
        const bool remembered = c.folder == Folder::kRemembered;
        EXPECT_EQ(drive.driveOrigin, remembered ? DriveOrigin::kRemembered : DriveOrigin::kGiven) << c.what;
        // The titles the backends are handed follow the folder taken.
        EXPECT_EQ(run.backend.window.title.find("(remembered)") != std::string::npos, remembered) << c.what;
        EXPECT_EQ(run.backend.terminal.title, run.backend.window.title) << c.what;
        switch (c.askIn) {
            case AskIn::kNothing:
                EXPECT_EQ(run.askForFileIn, std::nullopt) << c.what;
                break;
            case AskIn::kHome:
                EXPECT_EQ(run.askForFileIn, home.path().string()) << c.what;
                break;
            case AskIn::kDefault:
                EXPECT_EQ(run.askForFileIn, defaultFolder) << c.what;
                break;
        }
    }
}
#endif

// The file chooser's answer is drive C: as PATH would make it, said to be
// chosen; a file that is neither the password file nor a disk image is
// refused in the words PATH's refusal has.
TEST(RunSettingsTest, TheFileChosenMakesDriveCAsPathWould) {
    testing::TempDir drive;
    const std::string folder = drive.path().string();
    testing::WriteFileBytes(drive.File("DuskVeil.Cfg"), "");
    testing::WriteFileBytes(drive.File("notes.txt"), "");
    std::string refusal;
    const auto chosen = ChosenDrive(drive.File("DuskVeil.Cfg"), refusal);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->driveC, folder);
    EXPECT_EQ(chosen->namedPasswordFile, "DuskVeil.Cfg");
    EXPECT_EQ(chosen->driveOrigin, DriveOrigin::kChosen);
    EXPECT_EQ(refusal, "");

    EXPECT_EQ(ChosenDrive(drive.File("notes.txt"), refusal), std::nullopt);
    CommandLine line;
    line.path = drive.File("notes.txt");
    EXPECT_EQ(refusal, SettingsForRun(line, {}, FakeHome).refusal);
}

// Each bad value is refused while the settings are read, whichever display
// is chosen (headless never reads the terminal's), the first one named.
TEST(RunSettingsTest, EveryBadValueIsRefusedWhateverTheDisplay) {
    const struct {
        std::map<std::string, std::string> variables;
        const char* refusal;
    } cases[] = {
        {{{"NOCTIVOR_TERMINAL_GRAPHICS", "bogus"}},
         "noctivor: NOCTIVOR_TERMINAL_GRAPHICS must be auto, kitty, sixel or cells, not 'bogus'"},
        {{{"NOCTIVOR_TERMINAL_COLOURS", "16"}},
         "noctivor: NOCTIVOR_TERMINAL_COLOURS must be truecolor, truecolour, 24bit, 256 or auto, not '16'"},
        {{{"NOCTIVOR_PERMUTATION_TEXT", "1"}},
         "noctivor: PermutationText refused: must be 245 digits, found 1 characters"},
        {{{"NOCTIVOR_PERMUTATION_TEXT", "1"}, {"NOCTIVOR_TERMINAL_COLOURS", "16"}},
         "noctivor: PermutationText refused: must be 245 digits, found 1 characters"},
        {{{"NOCTIVOR_TERMINAL_COLOURS", "16"}, {"NOCTIVOR_TERMINAL_GRAPHICS", "bogus"}},
         "noctivor: NOCTIVOR_TERMINAL_COLOURS must be truecolor, truecolour, 24bit, 256 or auto, not '16'"},
    };
    for (const auto& c : cases) {
        for (const char* display : {"headless", "terminal", "window", "auto"}) {
            CommandLine line;
            line.display = display;
            const RunSettings run = SettingsForRun(line, WithVariables(c.variables), FakeHome);
            EXPECT_EQ(run.refusal, c.refusal) << display;
            // Only a window asked for by name may show it in a box.
            EXPECT_EQ(run.refusalWindowNamed, std::string(display) == "window") << display;
        }
    }
    EXPECT_EQ(SettingsForRun({}, WithVariables({{"NOCTIVOR_DISPLAY", "tv"}}), FakeHome).refusal,
              "noctivor: NOCTIVOR_DISPLAY must be auto, window, terminal or headless, not 'tv'");
    CommandLine refused;
    refused.request = CommandLine::Request::kRefused;
    refused.problem = "unknown option '--bogus'";
    refused.display = "window";
    const RunSettings run = SettingsForRun(refused, WithVariables({{"NOCTIVOR_TERMINAL_COLOURS", "16"}}), FakeHome);
    EXPECT_EQ(run.refusal, "noctivor: unknown option '--bogus'\nTry 'noctivor --help'.");
    EXPECT_TRUE(run.refusalWindowNamed);
}

TEST(RunSettingsTest, EachBackendIsGivenItsOwnTypedSettings) {
    CommandLine line;
    line.driveC = "/home/me/dos/c";
    line.display = "terminal";
    line.create = true;
    Environment environment = WithVariables({{"HOME", "/home/me"},
                                             {"TERM", "xterm-256color"},
                                             {"COLORTERM", "24bit"},
                                             {"STY", "1.pts-0.host"},
                                             {"NOCTIVOR_TERMINAL_COLOURS", "256"},
                                             {"NOCTIVOR_TERMINAL_GRAPHICS", "sixel"},
                                             {"NOCTIVOR_SCREENSHOTS", "/tmp/shots"},
                                             {"NOCTIVOR_SDL_VIDEODRIVER", "dummy"}});
    environment.stdinIsTerminal = environment.stdoutIsTerminal = true;
    const RunSettings run = SettingsForRun(line, environment, FakeHome);
    ASSERT_EQ(run.refusal, "");
    EXPECT_TRUE(run.create);
    ASSERT_TRUE(run.permutation);
    const BackendSettings& backend = run.backend;
    EXPECT_TRUE(backend.consoleIsTerminal);
    EXPECT_EQ(backend.headless.screenshotsFolder, "/tmp/shots");
    EXPECT_EQ(backend.window.videoDrivers, "dummy");
    EXPECT_EQ(run.notes.videoDrivers, "dummy");
    EXPECT_EQ(backend.window.title, backend.terminal.title);
    EXPECT_NE(backend.terminal.title.find("C: is ~/dos/c"), std::string::npos) << backend.terminal.title;
    const TerminalSettings& terminal = backend.terminal;
    EXPECT_EQ(terminal.term, "xterm-256color");
    EXPECT_EQ(terminal.colours, TerminalColours::kPalette256);
    EXPECT_TRUE(terminal.colourTermSaysTrueColour);
    EXPECT_EQ(terminal.graphics, TerminalGraphics::kSixel);
    EXPECT_EQ(terminal.multiplexer, Multiplexer::kScreen);
    EXPECT_TRUE(terminal.standardStreamsAreTerminal);
    EXPECT_TRUE(terminal.named);
}

}  // namespace
}  // namespace noctivor::app::settings
