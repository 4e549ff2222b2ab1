// Whole runs of the real program with its command line: help and version,
// refused lines, -C over the variable, and the one note on standard error
// after a run, which -q silences. Standard output holds the report alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "app/settings/usage_text.h"
#include "shared/default_permutation_text.h"
#include "shared/quoted_text.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace noctivor::testing {
namespace {

namespace fs = std::filesystem;

const std::string kStored = PasswordFileBytes("ABC", 5);
const std::string kNotFoundReport = "\nFile not found in module NOCTIVOR at address 1F3A:0120\n";
const std::string kPathNotFoundReport = "\nPath not found in module NOCTIVOR at address 1F3A:0120\n";
const std::string kAccessReport = "\nPath/File access error in module NOCTIVOR at address 1F3A:0220\n";
const std::string kNoScreenReport = "\nIllegal function call in module NOCTIVOR at address 1F3A:0010\n";
constexpr const char* kNameTheDrive = "; use -C DIR to name the folder that is drive C:\n";

class CommandLineRunTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFileBytes(drive.File("DUSKVEIL.CFG"), kStored); }

    // A headless run with the screenshots on, so that taking the screen shows.
    ProgramResult Run(const std::vector<std::string>& arguments, const std::string& keys = "",
                      std::map<std::string, std::string> environment = {}) {
        environment.emplace("NOCTIVOR_DISPLAY", "headless");
        environment.emplace("NOCTIVOR_SCREENSHOTS", shots.path().string());
        return RunProgram(environment, keys, arguments);
    }
    bool ScreenTaken() const { return !fs::is_empty(shots.path()); }

    TempDir drive;
    TempDir shots;
};

TEST_F(CommandLineRunTest, HelpAndVersionGoToStandardOutputAndTakeNoScreen) {
    for (const char* option : {"--help", "-h"}) {
        const ProgramResult result = Run({option});
        EXPECT_EQ(result.status, 0) << option;
        EXPECT_EQ(result.out, app::settings::HelpText()) << option;
        EXPECT_EQ(result.err, "") << option;
    }
    // The variables and statuses come from their one list (tests/docs/written_once_test.cpp).
    const std::string help = app::settings::HelpText();
    for (const char* named : {"-C DIR", "--drive-c=DIR", "--display=", "-q", "--quiet", "--help", "--version",
                              "noctivor -C ~/dos/c\n", "printf 'OLDnew1\\r'", "[PATH]", "--create",
                              "DUSKVEIL.CFG in any case", "noctivor --create ~/dos/c", "Ctrl-F9 leaves"}) {
        EXPECT_NE(help.find(named), std::string::npos) << "the help names " << named;
    }
    for (int status = 0; status <= 5; ++status) {
        EXPECT_NE(help.find("\n  " + std::to_string(status) + "  "), std::string::npos) << "exit status " << status;
    }
    for (const char* option : {"--version", "-V"}) {
        const ProgramResult result = Run({option});
        EXPECT_EQ(result.status, 0) << option;
        // The GNU form: name and version, copyright, licence, no warranty.
        EXPECT_EQ(result.out, "noctivor " NOCTIVOR_PROJECT_VERSION
                              "\n"
                              "Copyright (c) 2026 the noctivor developers\n"
                              "License MIT: <https://opensource.org/license/mit>\n"
                              "This is free software: you are free to change and redistribute it.\n"
                              "There is NO WARRANTY, to the extent permitted by law.\n")
            << option;
        EXPECT_TRUE(std::regex_search(result.out, std::regex("^noctivor [0-9]+\\.[0-9]+\\.[0-9]+\n")));
        // The copyright line is the licence's own.
        EXPECT_NE(ReadFileBytes(NOCTIVOR_SOURCE_DIR "/LICENSE").find("\nCopyright (c) 2026 the noctivor developers\n"),
                  std::string::npos);
        EXPECT_EQ(result.err, "") << option;
    }
    EXPECT_FALSE(ScreenTaken());
}

TEST_F(CommandLineRunTest, AMistakeIsOneLineAndStatusFiveBeforeTheScreenIsTaken) {
    struct Mistake {
        std::vector<std::string> arguments;
        const char* line;
    } mistakes[] = {
        {{"--bogus"}, "noctivor: unknown option '--bogus'\n"},
        {{"-C"}, "noctivor: option '-C' needs an argument\n"},
        {{"--version=2"}, "noctivor: option '--version' takes no argument\n"},
        {{"--display=vga"}, "noctivor: option '--display' must be auto, window, terminal or headless, not 'vga'\n"},
        {{"somewhere", "-C", "/x"}, "noctivor: PATH 'somewhere' and -C '/x' both name drive C:; give one of them\n"},
        {{"/a", "/b"}, "noctivor: a second PATH '/b' after '/a'; noctivor takes one folder or password file\n"},
        {{"--help", "-x"}, "noctivor: unknown option '-x'\n"},
    };
    for (const Mistake& mistake : mistakes) {
        const ProgramResult result = Run(mistake.arguments, "ABCNEW\r", {{"NOCTIVOR_DRIVE_C", drive.path()}});
        EXPECT_EQ(result.status, 5) << mistake.line;
        EXPECT_EQ(result.out, "") << mistake.line;
        EXPECT_EQ(result.err, std::string(mistake.line) + "Try 'noctivor --help'.\n");
    }
    EXPECT_FALSE(ScreenTaken());
    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), kStored);
}

// Every setting is read and checked before anything starts, so that a bad
// value is refused alike whichever display was to show the run, even one that
// would never have read it; its bytes are quoted, whatever they hold.
TEST_F(CommandLineRunTest, EveryBadValueIsRefusedWithFiveUnderEveryDisplay) {
    const struct {
        const char* variable;
        std::string value;
        std::string line;  // the refusal as printed
    } bad[] = {
        {"NOCTIVOR_TERMINAL_GRAPHICS", "bogus",
         "noctivor: NOCTIVOR_TERMINAL_GRAPHICS must be auto, kitty, sixel or cells, not 'bogus'\n"},
        {"NOCTIVOR_TERMINAL_GRAPHICS", "\x1b]2;owned\x07\nnext",
         "noctivor: NOCTIVOR_TERMINAL_GRAPHICS must be auto, kitty, sixel or cells, not " +
             QuotedAlways("\x1b]2;owned\x07\nnext") + "\n"},
        {"NOCTIVOR_TERMINAL_COLOURS", "bogus",
         "noctivor: NOCTIVOR_TERMINAL_COLOURS must be truecolor, truecolour, 24bit, 256 or auto, not 'bogus'\n"},
        {"NOCTIVOR_PERMUTATION_TEXT", "123",
         "noctivor: PermutationText refused: must be 245 digits, found 3 characters\n"},
        {"NOCTIVOR_PERMUTATION_TEXT", "\x1b[2J\n12" + std::string(kDefaultPermutationText).substr(7),
         "noctivor: PermutationText refused: row 1 (" + QuotedAlways("\x1b[2J\n12") +
             ") holds a character that is not a digit 1 to 7\n"},
    };
    for (const auto& setting : bad) {
        for (const char* display : {"headless", "terminal", "window", "auto"}) {
            const std::string what = std::string(setting.variable) + " under --display=" + display;
            const ProgramResult result =
                Run({std::string("--display=") + display}, "ABCNEW\r",
                    {{"NOCTIVOR_DRIVE_C", drive.path()}, {setting.variable, setting.value}, {"TERM", "xterm"}});
            EXPECT_EQ(result.status, 5) << what;
            EXPECT_EQ(result.out, "") << what;
            EXPECT_EQ(result.err, setting.line) << what;
            // One line, and nothing a terminal would act on.
            for (std::size_t at = 0; at + 1 < result.err.size(); ++at) {
                const auto byte = static_cast<unsigned char>(result.err[at]);
                EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << what << ": byte " << at;
            }
        }
    }
    EXPECT_FALSE(ScreenTaken());
    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), kStored);
}

TEST_F(CommandLineRunTest, TheOptionsWinOverTheirVariables) {
    TempDir named;
    WriteFileBytes(named.File("DUSKVEIL.CFG"), PasswordFileBytes("XYZ", 7));
    for (const std::vector<std::string>& option :
         {std::vector<std::string>{"-C", named.path()}, {"--drive-c=" + named.path().string()}}) {
        WriteFileBytes(named.File("DUSKVEIL.CFG"), PasswordFileBytes("XYZ", 7));
        const ProgramResult result = Run(option, "XYZnew1\r", {{"NOCTIVOR_DRIVE_C", drive.path()}});
        EXPECT_EQ(result.status, 0) << option[0] << result.out;
        EXPECT_EQ(result.err, "") << "headless runs stay silent when all is well";
        EXPECT_NE(ReadFileBytes(named.File("DUSKVEIL.CFG")), PasswordFileBytes("XYZ", 7)) << option[0];
        EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), kStored) << "the variable's drive is left alone";
    }
    // --display=headless over NOCTIVOR_DISPLAY=window: keys from standard input.
    const ProgramResult result =
        Run({"--display=headless", "-C", drive.path()}, "ZZZZZ", {{"NOCTIVOR_DISPLAY", "window"}});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "");
    // --display=terminal over NOCTIVOR_DISPLAY=headless, and TERM unset: the
    // terminal was asked for by name, so the run has no display and says why
    // instead of reading keys from standard input.
    const ProgramResult noDisplay = Run({"--display=terminal", "-C", drive.path()}, "ABCNEW\r");
    EXPECT_EQ(noDisplay.status, 1);
    EXPECT_EQ(noDisplay.out, kNoScreenReport);
    EXPECT_EQ(noDisplay.err,
              "noctivor: no display could be used: TERM is unset; --display=headless reads keys from "
              "standard input\n");
    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), kStored);
}

TEST_F(CommandLineRunTest, ATildeInTheVariableIsTheHomeDirectory) {
    fs::create_directory(drive.path() / "c");
    WriteFileBytes(drive.File("c/DUSKVEIL.CFG"), kStored);
    const ProgramResult result = Run({}, "ABCNEW\r", {{"HOME", drive.path()}, {"NOCTIVOR_DRIVE_C", "~/c"}});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(ReadFileBytes(drive.File("c/DUSKVEIL.CFG")), kStored);
}

TEST_F(CommandLineRunTest, AFailureNamesTheHostFileOnStandardErrorOnly) {
    struct Failure {
        const char* what;
        std::function<void()> prepare;
        std::string driveC;
        std::string keys;
        std::string report;
        std::string note;
    };
    const std::string file = drive.File("DUSKVEIL.CFG");
    const Failure failures[] = {
        {"a missing file", [&] { fs::remove(file); }, drive.path(), "ABC", kNotFoundReport,
         "noctivor: " + file + ": No such file or directory; noctivor looked in " + drive.path().string() +
             ": use -C DIR if drive C: is another folder, or --create to make a first password file if the screen "
             "saver has none yet\n"},
        {"a missing folder", [] {}, drive.File("gone"), "ABC", kPathNotFoundReport,
         "noctivor: " + drive.File("gone/DUSKVEIL.CFG") + ": No such file or directory" + kNameTheDrive},
        {"a read-only file", [&] { chmod(file.c_str(), 0444); }, drive.path(), "ABCNEW\r", kAccessReport,
         "noctivor: " + file + ": Permission denied; the file is read-only (chmod u+w makes it writable)\n"},
    };
    for (const Failure& failure : failures) {
        WriteFileBytes(file, kStored);
        chmod(file.c_str(), 0600);
        failure.prepare();
        for (const bool quiet : {false, true}) {
            std::vector<std::string> arguments{"-C", failure.driveC};
            if (quiet) arguments.push_back("--quiet");
            const ProgramResult result = Run(arguments, failure.keys);
            EXPECT_EQ(result.status, 1) << failure.what;
            EXPECT_EQ(result.out, failure.report) << failure.what;
            EXPECT_EQ(result.err, quiet ? "" : failure.note) << failure.what << (quiet ? " with --quiet" : "");
        }
        chmod(file.c_str(), 0600);
    }
}

TEST_F(CommandLineRunTest, AFolderThatCannotBeWrittenIsNamedAsTheReason) {
    // The save writes a new file beside the old one: a folder the user may not
    // write refuses it even though the file itself may be written.
    const std::string file = drive.File("DUSKVEIL.CFG");
    chmod(drive.path().c_str(), 0755);
    chmod(file.c_str(), 0666);
    const std::string keys = "ABCNEW\r";
    const std::string driveC = drive.path();
    const auto err = RunAsNobody([&] {
        return RunProgram({{"NOCTIVOR_DISPLAY", "headless"}}, keys, {"-C", driveC}).err;
    });
    if (!err) GTEST_SKIP() << "cannot run a child as nobody here";
    EXPECT_EQ(*err, "noctivor: " + file + ": Permission denied; the save needs to write a file beside it, and " +
                        driveC + " cannot be written; it belongs to root, and only root can change it\n");
    EXPECT_EQ(ReadFileBytes(file), kStored);
}

TEST_F(CommandLineRunTest, AnotherUsersFileIsNamedWithItsOwnerNotWithChmod) {
    // The case: a password file of root's, run as another user, was
    // told to chmod a file that user cannot change.
    const std::string file = drive.File("DUSKVEIL.CFG");
    chmod(drive.path().c_str(), 0755);
    chmod(file.c_str(), 0644);
    const std::string keys = "ABCNEW\r";
    const std::string driveC = drive.path();
    const auto err = RunAsNobody([&] { return RunProgram({{"NOCTIVOR_DISPLAY", "headless"}}, keys, {driveC}).err; });
    if (!err) GTEST_SKIP() << "cannot run a child as nobody here";
    EXPECT_EQ(*err,
              "noctivor: " + file + ": Permission denied; the file belongs to root, and only root can change it\n");
    EXPECT_EQ(ReadFileBytes(file), kStored);

    // Root's own read-only file gets the chmod, which root can do.
    chmod(file.c_str(), 0444);
    const ProgramResult own = Run({"-C", driveC}, keys);
    EXPECT_EQ(own.status, 1);
    EXPECT_EQ(own.err,
              "noctivor: " + file + ": Permission denied; the file is read-only (chmod u+w makes it writable)\n");
    EXPECT_EQ(ReadFileBytes(file), kStored);
}

TEST_F(CommandLineRunTest, AMissingDefaultFolderGetsTheSameHint) {
    const std::string data = drive.File("data");  // not made: the user never ran noctivor here
    for (const auto& environment : {std::map<std::string, std::string>{{"XDG_DATA_HOME", data}},
                                    std::map<std::string, std::string>{{"HOME", data}}}) {
        const ProgramResult result = Run({}, "ABC", environment);
        const std::string folder = environment.count("HOME") ? data + "/.local/share/noctivor" : data + "/noctivor";
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, kPathNotFoundReport);
        EXPECT_EQ(result.err, "noctivor: " + folder + "/DUSKVEIL.CFG: No such file or directory" + kNameTheDrive);
    }
}

TEST_F(CommandLineRunTest, NoDisplaySaysWhyAndHowToRunHeadless) {
    // Standard input a pipe, no display server named: nothing to show the run.
    for (const bool quiet : {false, true}) {
        const std::vector<std::string> arguments =
            quiet ? std::vector<std::string>{"-q", "-C", drive.path()} : std::vector<std::string>{"-C", drive.path()};
        const ProgramResult result = RunProgram({{"XDG_RUNTIME_DIR", ""}}, "ABC", arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, kNoScreenReport);
        EXPECT_EQ(result.err, quiet ? ""
                                    : "noctivor: no display could be used: no display server is named (DISPLAY and "
                                      "WAYLAND_DISPLAY are unset), and standard input and output are not a terminal; "
                                      "--display=headless reads keys from standard input\n");
    }
    // Asked for by name, the window says the same, and nothing of its libraries' own.
    const ProgramResult window = RunProgram({}, "ABC", {"--display=window", "-C", drive.path()});
    EXPECT_EQ(window.status, 1);
    EXPECT_EQ(window.out, kNoScreenReport);
    EXPECT_EQ(window.err,
              "noctivor: no display could be used: no display server is named (DISPLAY and WAYLAND_DISPLAY are "
              "unset); --display=headless reads keys from standard input\n");
    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), kStored);
}

}  // namespace
}  // namespace noctivor::testing
