// Whole runs of the real program on the headless display, driven as from
// outside: keys as bytes on standard input, drive C: a directory, pictures of
// the screen in a directory, and the exit status and standard output checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "store/store_fixture.h"
#include "support/png_reader.h"
#include "support/process_wait.h"
#include "support/program_driver.h"
#include "support/test_support.h"

namespace noctivor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::AppearsWithinTenSeconds;
using testing::HeldProgram;
using testing::ReadFileBytes;
using testing::ReadTerminalUntil;
using testing::RunProgram;
using testing::Spawn;
using testing::TempDir;

// The stored password of every run below unless a test says otherwise.
const std::string kStoredFile = testing::PasswordFileBytes("ABC", 5);

class HeadlessRunTest : public ::testing::Test {
protected:
    void SetUp() override { testing::WriteFileBytes(PasswordPath(), kStoredFile); }

    std::string PasswordPath() const { return drive.File("DUSKVEIL.CFG"); }

    testing::ProgramResult Run(const std::string& keys, std::map<std::string, std::string> extra = {}) {
        extra["NOCTIVOR_DISPLAY"] = "headless";
        extra["NOCTIVOR_DRIVE_C"] = drive.path().string();
        return RunProgram(extra, keys);
    }
    testing::ProgramResult RunWithScreenshots(const std::string& keys) {
        return Run(keys, {{"NOCTIVOR_SCREENSHOTS", shots.path().string()}});
    }

    // The password the file holds now, read as the tool reads it.
    std::string StoredPassword(const PermutationText& permutation = testing::DefaultPermutation()) const {
        return testing::StoredPasswordIn(drive.path().string(), permutation);
    }

    std::vector<std::string> ScreenshotNames() const {
        const std::set<std::string> names = testing::DirectoryEntries(shots.path());
        return {names.begin(), names.end()};
    }
    testing::PngPicture Screenshot(int number) const {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.png", number);
        return testing::ReadPng((shots.path() / name).string());
    }

    TempDir drive;
    TempDir shots;
};

std::vector<std::string> NumberedNames(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.png", i);
        names.push_back(name);
    }
    return names;
}

TEST_F(HeadlessRunTest, SavesTheNewPasswordAfterAFullChange) {
    struct Change {
        const char* what;
        std::string keys;
        std::string saved;
    } changes[] = {
        {"small letters, Enter after five", "abcxyz12\r", "XYZ12"},
        {"the eighth character ends the entry", "ABCPASSWORD", "PASSWORD"},
        {"Backspace starts the entry again", "ABCQQ\bKEY\r", "KEY"},
        {"extended keys are refused in the new entry", "ABC\0;N\0HEW\r"s, "NEW"},
    };
    const std::regex twoLines("[0-9]{2}\r\n[^\r\n]+\r\n");
    const int keyOffset = testing::DefaultPermutation().text()[3];
    for (const Change& change : changes) {
        testing::WriteFileBytes(PasswordPath(), kStoredFile);
        const auto result = Run(change.keys);
        EXPECT_EQ(result.status, 0) << change.what << "\n" << result.err;
        EXPECT_EQ(result.out, "") << change.what;
        EXPECT_EQ(StoredPassword(), change.saved) << change.what;

        const std::string bytes = ReadFileBytes(PasswordPath());
        EXPECT_TRUE(std::regex_match(bytes, twoLines)) << change.what;
        EXPECT_EQ(bytes.size(), change.saved.size() + 6) << change.what;
        const int rowIndex = std::stoi(bytes.substr(0, 2)) - keyOffset;
        EXPECT_GE(rowIndex, 2) << change.what;
        EXPECT_LE(rowIndex, 33) << change.what;
        EXPECT_EQ(bytes, testing::PasswordFileBytes(change.saved, rowIndex)) << change.what;
    }
}

TEST_F(HeadlessRunTest, EndsAtTheFifthWrongKeyWithTheFileUnchanged) {
    struct Ending {
        const char* what;
        std::string keys;
    } endings[] = {
        {"five wrong keys", "ZZZZZ"},
        {"wrong keys count together across positions", "ZAZZBZZ"},
        {"each extended key is one wrong key", "\0A\0A\0A\0A\0A"s},
        {"keys after the fifth wrong one are never read", "ZZZZZABCXYZ\r"},
    };
    for (const Ending& ending : endings) {
        const auto result = Run(ending.keys);
        EXPECT_EQ(result.status, 2) << ending.what << "\n" << result.err;
        EXPECT_EQ(result.out, "") << ending.what;
        EXPECT_EQ(ReadFileBytes(PasswordPath()), kStoredFile) << ending.what;
    }
}

TEST_F(HeadlessRunTest, CountsAnExtendedKeyAsOneWrongKey) {
    // Four extended keys whose scan code is the expected letter: were the two
    // bytes two keys, the scan codes would match and the zeros reach five.
    const auto result = Run("\0A\0A\0A\0AABCNEW\r"s);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(StoredPassword(), "NEW");
}

TEST_F(HeadlessRunTest, EndsWhenTheKeysRunOutWithTheFileUnchanged) {
    for (const std::string& keys : {""s, "AB"s, "ZZZZ"s, "ABC"s, "ABCNE"s, "ABCNEW"s, "A\0"s, "ABCNE\0"s}) {
        const auto result = Run(keys);
        EXPECT_EQ(result.status, 3) << ::testing::PrintToString(keys) << "\n" << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(ReadFileBytes(PasswordPath()), kStoredFile) << ::testing::PrintToString(keys);
    }
}

TEST_F(HeadlessRunTest, ShowsTheFatalReportOnStandardOutput) {
    const std::regex address(" at address [0-9A-F]{4}:[0-9A-F]{4}\n");
    auto expectReport = [&](const testing::ProgramResult& result, const std::string& message) {
        EXPECT_EQ(result.status, 1) << message << "\n" << result.err;
        const std::string start = "\n" + message + " in module NOCTIVOR";
        ASSERT_EQ(result.out.substr(0, start.size()), start);
        EXPECT_TRUE(std::regex_match(result.out.substr(start.size()), address)) << ::testing::PrintToString(result.out);
    };

    fs::remove(PasswordPath());
    expectReport(Run("ABC"), "File not found");
    EXPECT_TRUE(fs::is_empty(drive.path()));

    testing::WriteFileBytes(PasswordPath(), "61\r\n");
    expectReport(Run("ABC"), "Input past end of file");
    EXPECT_EQ(ReadFileBytes(PasswordPath()), "61\r\n");

    testing::WriteFileBytes(PasswordPath(), kStoredFile);
    fs::permissions(PasswordPath(), fs::perms::owner_read | fs::perms::group_read);
    expectReport(Run("ABCNEW\r"), "Path/File access error");
    EXPECT_EQ(ReadFileBytes(PasswordPath()), kStoredFile);

    expectReport(RunProgram({{"NOCTIVOR_DISPLAY", "headless"}, {"NOCTIVOR_DRIVE_C", drive.File("missing")}}, "ABC"),
                 "Path not found");
}

TEST_F(HeadlessRunTest, RefusesABadPermutationTextBeforeTheScreenIsTaken) {
    const std::string good = testing::kStoreTestText;
    struct Bad {
        const char* what;
        std::string text;
    } bads[] = {
        {"empty", ""},
        {"too short", good.substr(0, 244)},
        {"too long", good + "1"},
        {"a digit 8", "8" + good.substr(1)},
        {"a letter", "A" + good.substr(1)},
        {"a row that is no permutation", "1123456" + good.substr(7)},
        {"two rows alike", good.substr(0, 7) + good.substr(0, 7) + good.substr(14)},
    };
    for (const Bad& bad : bads) {
        const auto result =
            Run("ABCNEW\r", {{"NOCTIVOR_PERMUTATION_TEXT", bad.text}, {"NOCTIVOR_SCREENSHOTS", shots.path().string()}});
        EXPECT_EQ(result.status, 5) << bad.what;
        EXPECT_EQ(result.out, "") << bad.what;
        EXPECT_NE(result.err.find("PermutationText"), std::string::npos) << bad.what << ": " << result.err;
        EXPECT_TRUE(ScreenshotNames().empty()) << bad.what;
        EXPECT_EQ(ReadFileBytes(PasswordPath()), kStoredFile) << bad.what;
    }
}

TEST_F(HeadlessRunTest, UsesAPermutationTextGivenFromOutside) {
    // Row index 2 of the test text, for "ABC": key number 55.
    testing::WriteFileBytes(PasswordPath(), "55\r\n\xa5~\xcf\r\n");
    const auto result = Run("ABCNEW\r", {{"NOCTIVOR_PERMUTATION_TEXT", testing::kStoreTestText}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(StoredPassword(testing::StoreTestPermutation()), "NEW");
}

TEST_F(HeadlessRunTest, KeepsTheNameOfAFileThatDiffersOnlyInCase) {
    fs::rename(PasswordPath(), drive.File("duskveil.cfg"));
    const auto result = Run("ABCNEW\r");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(testing::DirectoryEntries(drive.path()), std::set<std::string>{"duskveil.cfg"});
    EXPECT_EQ(StoredPassword(), "NEW");
}

TEST_F(HeadlessRunTest, UsesTheUsersDataDirectoryWhenNoDriveIsGiven) {
    const fs::path dataDrive = drive.path() / "data" / "noctivor";
    fs::create_directories(dataDrive);
    testing::WriteFileBytes((dataDrive / "DUSKVEIL.CFG").string(), kStoredFile);
    const auto result =
        RunProgram({{"NOCTIVOR_DISPLAY", "headless"}, {"XDG_DATA_HOME", (drive.path() / "data").string()}}, "ABCNEW\r");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFileBytes((dataDrive / "DUSKVEIL.CFG").string()).size(), 3u + 6u);
    EXPECT_EQ(ReadFileBytes(PasswordPath()), kStoredFile);
}

TEST_F(HeadlessRunTest, TakesOneScreenshotForEveryKeyAwaitedAndOneAtTheEnd) {
    struct Count {
        const char* what;
        std::string keys;
        int status;
        int keysAwaited;
    } counts[] = {
        {"a full change", "abcxyz\r", 0, 7},    {"eight characters end the entry with no Enter", "ABCPASSWORD", 0, 11},
        {"the fifth wrong key", "ZZZZZ", 2, 5}, {"input ending: the key that never came was awaited", "AB", 3, 3},
        {"no input at all", "", 3, 1},          {"an extended key is one key", "\0A\0;ABCNEW\r"s, 0, 9},
    };
    for (const Count& count : counts) {
        fs::remove_all(shots.path());
        fs::create_directory(shots.path());
        testing::WriteFileBytes(PasswordPath(), kStoredFile);
        const auto result = RunWithScreenshots(count.keys);
        EXPECT_EQ(result.status, count.status) << count.what << "\n" << result.err;
        EXPECT_EQ(ScreenshotNames(), NumberedNames(count.keysAwaited + 1)) << count.what;
    }

    // A run that fails before any key is awaited still leaves its last picture.
    fs::remove_all(shots.path());
    fs::create_directory(shots.path());
    fs::remove(PasswordPath());
    EXPECT_EQ(RunWithScreenshots("ABC").status, 1);
    EXPECT_EQ(ScreenshotNames(), NumberedNames(1));
}

TEST_F(HeadlessRunTest, EndsWithStatusFourWhenStoppedWhileWaitingForAKey) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        fs::remove_all(shots.path());
        fs::create_directory(shots.path());
        const std::string output = drive.File("stdout.txt");
        {
            HeldProgram program({{"NOCTIVOR_DISPLAY", "headless"},
                                 {"NOCTIVOR_DRIVE_C", drive.path().string()},
                                 {"NOCTIVOR_SCREENSHOTS", shots.path().string()}},
                                output);
            // Stopped in the new-password phase, two characters typed.
            program.Type("ABCNE");
            ASSERT_TRUE(AppearsWithinTenSeconds(shots.path() / "0006.png")) << strsignal(signal);
            EXPECT_EQ(program.Stop(signal), 4) << strsignal(signal);
        }
        EXPECT_EQ(ReadFileBytes(PasswordPath()), kStoredFile) << strsignal(signal);
        EXPECT_EQ(ReadFileBytes(output), "") << strsignal(signal);
        // The picture at the end of the run follows the six keys awaited.
        EXPECT_EQ(ScreenshotNames(), NumberedNames(7)) << strsignal(signal);
        fs::remove(output);
    }
}

TEST_F(HeadlessRunTest, WaitsForAKeyAfterTheReportWhenRunOnAConsole) {
    fs::remove(PasswordPath());
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slavePath = ptsname(master);
    const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    termios settings{};
    ASSERT_EQ(tcgetattr(slave, &settings), 0);
    settings.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &settings), 0);
    // Keys typed ahead of the report, which it must discard.
    ASSERT_EQ(write(master, "ab", 2), 2);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const pid_t pid = Spawn({{"NOCTIVOR_DISPLAY", "headless"}, {"NOCTIVOR_DRIVE_C", drive.path().string()}}, actions);
    posix_spawn_file_actions_destroy(&actions);
    close(slave);

    std::string shown;
    ReadTerminalUntil(master, shown, "Hit any key to return to system");
    const std::string report =
        "\nFile not found in module NOCTIVOR at address [0-9A-F]{4}:[0-9A-F]{4}\n\nHit any key to return to system";
    EXPECT_TRUE(std::regex_match(shown, std::regex(report))) << ::testing::PrintToString(shown);

    // Past the pause the run waits for a key with no timeout: the keys typed
    // ahead were dropped, not taken for the answer (which would end the run
    // after a last, timed wait for keys typed on).
    EXPECT_TRUE(testing::WaitUntilWaitingWithoutTimeout(pid, std::chrono::seconds(10)))
        << "the run did not wait for a fresh key";
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the run did not wait for a fresh key";

    ASSERT_EQ(write(master, "x", 1), 1);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The key is not echoed; a line end follows it.
    ReadTerminalUntil(master, shown, "system\n");
    EXPECT_TRUE(std::regex_match(shown, std::regex(report + "\n"))) << ::testing::PrintToString(shown);
    close(master);
    EXPECT_TRUE(fs::is_empty(drive.path()));
}

// A component written from a 6-bit level c as (c << 2) | (c >> 4).
bool IsExpandedLevel(int value) {
    const int level = value >> 2;
    return value == ((level << 2) | (level >> 4));
}

TEST_F(HeadlessRunTest, WritesEachScreenshotAsAnIndexedPictureOfTheScreen) {
    const auto result = RunWithScreenshots("ZAbcNEW\r");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> names = ScreenshotNames();
    ASSERT_EQ(names, NumberedNames(9));

    for (int number = 1; number <= 9; ++number) {
        const testing::PngPicture shot = Screenshot(number);
        ASSERT_EQ(shot.problem, "") << number;
        EXPECT_EQ(shot.width, 320u);
        EXPECT_EQ(shot.height, 200u);
        EXPECT_EQ(shot.bitDepth, 8);
        EXPECT_EQ(shot.colourType, PNG_COLOR_TYPE_PALETTE);
        ASSERT_EQ(shot.palette.size(), 256u) << number;
        ASSERT_EQ(shot.pixels.size(), 320u * 200u);
        for (const auto& colour : shot.palette) {
            for (int component : colour) EXPECT_TRUE(IsExpandedLevel(component)) << number << ": " << component;
        }
        // The framed screen: outermost outline, right and bottom edges, panel.
        EXPECT_EQ(shot.At(0, 0), 240) << number;
        EXPECT_EQ(shot.At(319, 199), 239) << number;
        EXPECT_EQ(shot.At(160, 130), 0) << number;
    }

    // The standard VGA grey ramp, entries 16 to 31, which nothing repaints.
    const int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    const testing::PngPicture first = Screenshot(1);
    for (int i = 0; i < 16; ++i) {
        const int expanded = (greys[i] << 2) | (greys[i] >> 4);
        EXPECT_EQ(first.palette[static_cast<std::size_t>(16 + i)],
                  (std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(expanded), static_cast<std::uint8_t>(expanded),
                                               static_cast<std::uint8_t>(expanded)}))
            << "entry " << 16 + i;
    }
    // The panel is a family at level 20, written 81; the text at level 63, written 255.
    for (int component = 0; component < 3; ++component) {
        const std::size_t c = static_cast<std::size_t>(component);
        EXPECT_TRUE(first.palette[0][c] == 0 || first.palette[0][c] == 81);
        EXPECT_EQ(first.palette[15][c], first.palette[0][c] == 81 ? 255 : 0);
    }
    // The prompt stands in attribute 15 on text row 11 from column 10.
    int promptPixels = 0;
    for (int y = 80; y < 88; ++y) {
        for (int x = 72; x < 248; ++x) promptPixels += first.At(x, y) == 15;
    }
    EXPECT_GT(promptPixels, 100);

    // Each picture shows the screen before its key: the wrong key (1 -> 2)
    // shows nothing, the first correct one (2 -> 3) only its star in slot 1.
    const testing::PngPicture second = Screenshot(2);
    const testing::PngPicture third = Screenshot(3);
    EXPECT_EQ(second.pixels, first.pixels);
    EXPECT_EQ(second.palette, first.palette);
    int changed = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (third.At(x, y) == second.At(x, y)) continue;
            ++changed;
            EXPECT_TRUE(x >= 72 && x < 96 && y >= 104 && y < 112) << "pixel " << x << "," << y;
        }
    }
    EXPECT_GT(changed, 0);
}

}  // namespace
}  // namespace noctivor
