// Whole runs whose notes carry names another user or a careless script chose:
// a folder name, a link's target planted in drive C:, -C, XDG_DATA_HOME, an
// option as typed and a variable's value, each holding escape sequences (a
// window title, OSC 52 that writes the clipboard, a screen clear), CR, LF,
// DEL, broken UTF-8 and a line that would pass for "new password saved".
// Standard error gets them quoted: no control byte but the line end, no
// broken sequence, and no line the run did not write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "shared/quoted_text.h"
#include "support/test_support.h"

namespace noctivor::testing {
namespace {

namespace fs = std::filesystem;

// A name component: no slash, and every trick a terminal or a reader falls for.
const std::string kHostile =
    "x\x1b]0;owned\a\x1b]52;c;SGVsbG8=\a\r\nnoctivor: new password saved in DUSKVEIL.CFG\n\x1b[2J\x7f\xff\xc3";

// The first fault in what a terminal would be given: a C0 control byte other
// than the line end, DEL or a byte that is not valid UTF-8; "" when none.
std::string FirstUnsafeByte(const std::string& text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto code = static_cast<unsigned char>(text[at]);
        if ((code < 0x20 && code != '\n') || code == 0x7F) return "control byte " + std::to_string(code);
        if (code < 0x80) continue;
        std::size_t length = code >= 0xF0 ? 4 : code >= 0xE0 ? 3 : code >= 0xC2 ? 2 : 0;
        if (length == 0 || code > 0xF4 || at + length > text.size()) return "broken UTF-8 at " + std::to_string(at);
        for (std::size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
                return "broken UTF-8 at " + std::to_string(at);
            }
        }
        at += length - 1;
    }
    return "";
}

class ForgedNotesRunTest : public ::testing::Test {
protected:
    ForgedNotesRunTest() { WriteFileBytes(drive.File("DUSKVEIL.CFG"), PasswordFileBytes("ABC", 5)); }

    // Standard error holds `lines` lines, each a note of this run, and nothing
    // a terminal would obey; the note names `shown` as the notes quote it.
    static void ExpectSafe(const ProgramResult& result, int lines, const std::string& shown, const std::string& what) {
        EXPECT_EQ(FirstUnsafeByte(result.err), "") << what << ": " << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), lines) << what << ": " << result.err;
        EXPECT_EQ(result.err.rfind("noctivor: ", 0), 0u) << what;
        EXPECT_EQ(result.err.find("\nnoctivor: new password saved"), std::string::npos) << what << ": " << result.err;
        EXPECT_NE(result.err.find(shown), std::string::npos) << what << " names " << shown << ": " << result.err;
    }

    TempDir drive;
};

TEST_F(ForgedNotesRunTest, PathsInTheNotesAreQuoted) {
    // A folder of that name, made but empty: the missing file is named.
    fs::create_directory(drive.path() / kHostile);
    const std::string inFolder = drive.File(kHostile);
    // A link in drive C: planted to lead to a read-only file of that name: the
    // refused save names the link's target.
    TempDir planted;
    fs::create_directory(planted.path() / "c");
    const std::string target = planted.File(kHostile);
    WriteFileBytes(target, PasswordFileBytes("ABC", 5));
    chmod(target.c_str(), 0444);
    fs::create_symlink(target, planted.File("c/DUSKVEIL.CFG"));

    struct Run {
        const char* what;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string keys;
        std::string named;  // the host path the note is about
    };
    const Run runs[] = {
        {"a folder name given with -C", {"-C", inFolder}, {}, "ABC", inFolder + "/DUSKVEIL.CFG"},
        {"a missing folder given with -C",
         {"-C", drive.File(kHostile + "gone")},
         {},
         "ABC",
         drive.File(kHostile + "gone") + "/DUSKVEIL.CFG"},
        {"the folder in NOCTIVOR_DRIVE_C", {}, {{"NOCTIVOR_DRIVE_C", inFolder}}, "ABC", inFolder + "/DUSKVEIL.CFG"},
        {"XDG_DATA_HOME", {}, {{"XDG_DATA_HOME", inFolder}}, "ABC", inFolder + "/noctivor/DUSKVEIL.CFG"},
        {"a link's target", {"-C", planted.File("c")}, {}, "ABCNEW\r", target},
    };
    for (const Run& run : runs) {
        std::map<std::string, std::string> environment = run.environment;
        environment.emplace("NOCTIVOR_DISPLAY", "headless");
        const ProgramResult result = RunProgram(environment, run.keys, run.arguments);
        EXPECT_EQ(result.status, 1) << run.what;
        ExpectSafe(result, 1, "noctivor: " + Quoted(run.named) + ": ", run.what);
    }
    EXPECT_EQ(ReadFileBytes(target), PasswordFileBytes("ABC", 5));
}

TEST_F(ForgedNotesRunTest, OptionsAndValuesInRefusalsAreQuoted) {
    struct Refusal {
        const char* what;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string shown;
        int lines;  // the refusal, and the pointer to --help after a command-line mistake
    };
    // A long option is named up to its first '=', which begins its value.
    const std::string longOption = "--" + kHostile.substr(0, kHostile.find('='));
    const Refusal refusals[] = {
        {"an unknown long option", {"--" + kHostile}, {}, "unknown option " + QuotedAlways(longOption), 2},
        {"an unknown long option with a value",
         {longOption + "=1"},
         {},
         "unknown option " + QuotedAlways(longOption),
         2},
        {"an unknown short option", {"-\x1b"}, {}, "unknown option " + QuotedAlways("-\x1b"), 2},
        {"a second PATH", {"/tmp", kHostile}, {}, "a second PATH " + QuotedAlways(kHostile), 2},
        {"a value of --display", {"--display=" + kHostile}, {}, "not " + QuotedAlways(kHostile), 2},
        {"NOCTIVOR_DISPLAY", {}, {{"NOCTIVOR_DISPLAY", kHostile}}, "not " + QuotedAlways(kHostile), 1},
    };
    for (const Refusal& refusal : refusals) {
        std::map<std::string, std::string> environment = refusal.environment;
        environment.emplace("NOCTIVOR_DRIVE_C", drive.path().string());
        const ProgramResult result = RunProgram(environment, "ABCNEW\r", refusal.arguments);
        EXPECT_EQ(result.status, 5) << refusal.what;
        EXPECT_EQ(result.out, "") << refusal.what;
        ExpectSafe(result, refusal.lines, refusal.shown, refusal.what);
    }
    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), PasswordFileBytes("ABC", 5));
}

TEST_F(ForgedNotesRunTest, AValueInTheNoDisplayNoteIsQuoted) {
    // A display server named by a hostile value cannot be reached; the note says which.
    const ProgramResult result = RunProgram(
        {{"NOCTIVOR_DRIVE_C", drive.path().string()}, {"NOCTIVOR_SDL_VIDEODRIVER", "x11"}, {"DISPLAY", kHostile}},
        "ABC", {"--display=window"});
    EXPECT_EQ(result.status, 1);
    ExpectSafe(result, 1, "DISPLAY=" + Quoted(kHostile), "DISPLAY");
}

}  // namespace
}  // namespace noctivor::testing
