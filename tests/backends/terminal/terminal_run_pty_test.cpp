// Whole runs of the real program on a pseudo-terminal, treated as the world
// treats a program: output nobody reads, stopped and continued from outside,
// fatal signals, keys typed on after the last one. However it ends, the
// terminal's settings must be what they were, and no key typed for the program
// may be left for whoever reads the terminal next.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "support/process_wait.h"
#include "support/program_driver.h"
#include "support/test_support.h"

namespace noctivor {
namespace {

using namespace std::chrono_literals;
using testing::ExitCode;
using testing::WaitWithin;

constexpr std::string_view kEnter = "\x1b[?1049h";
constexpr std::string_view kLeave = "\x1b[?1049l";
constexpr std::string_view kCursorShown = "\x1b[?25h";
constexpr std::string_view kTitlePushed = "\x1b[22;0t\x1b]2;noctivor \u2014 C: is ";
constexpr std::string_view kTitleGivenBack = "\x1b[23;0t";

bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class TerminalRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(std::string(NOCTIVOR_SOURCE_DIR) + "/data/demo/DUSKVEIL.CFG",
                                   drive.File("DUSKVEIL.CFG"));
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitWithin(pid_, 5s);
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    // The program on a fresh pty of the given size, in a process group of its
    // own; `graphics`: NOCTIVOR_TERMINAL_GRAPHICS, when not empty.
    void Start(int columns = 80, int rows = 24, int pixelWidth = 0, int pixelHeight = 0,
               const std::string& graphics = "", const std::string& addressSpace = "") {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_xpixel = static_cast<unsigned short>(pixelWidth);
        size.ws_ypixel = static_cast<unsigned short>(pixelHeight);
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        ASSERT_EQ(tcgetattr(slave_, &before_), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, slave_, 0);
        posix_spawn_file_actions_adddup2(&actions, slave_, 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::map<std::string, std::string> environment = {
            {"TERM", "xterm-256color"}, {"NOCTIVOR_DISPLAY", "terminal"}, {"NOCTIVOR_DRIVE_C", drive.path().string()}};
        if (!graphics.empty()) environment["NOCTIVOR_TERMINAL_GRAPHICS"] = graphics;
        for (const auto& [name, value] : environment_) environment[name] = value;
        // With a limit on its address space, through prlimit(1), which becomes the program.
        pid_ = addressSpace.empty() ? testing::Spawn(environment, actions, {}, true)
                                    : testing::Spawn(environment, actions, {"--as=" + addressSpace, NOCTIVOR_BINARY},
                                                     true, "/usr/bin/prlimit");
        posix_spawn_file_actions_destroy(&actions);
    }
    // Reads the terminal until `wanted` appears after what was read before.
    bool ReadUntil(std::string_view wanted) {
        const std::size_t from = shown_.size();
        std::string found = testing::ReadTerminalUntil(master_, shown_, std::string(wanted));
        return found.find(wanted, from) != std::string::npos || shown_.find(wanted) != std::string::npos;
    }
    // Reads what the terminal has to show until it has been quiet for 100 ms.
    void ReadWhatIsThere() {
        for (;;) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) return;
            char buffer[4096];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) return;
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] != '\r') shown_.push_back(buffer[i]);
            }
        }
    }
    std::string TakeShown() { return std::exchange(shown_, std::string()); }
    void Type(std::string_view keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void AtThePrompt() {
        ASSERT_TRUE(ReadUntil("ENTER CURRENT PASSWORD")) << "no prompt";
        TakeShown();
    }
    termios Settings() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }
    int PendingInput() const {
        int pending = -1;
        ioctl(slave_, FIONREAD, &pending);
        return pending;
    }
    // The raw wait status once ended, reading the terminal meanwhile so that it never blocks.
    std::optional<int> Ended(std::chrono::milliseconds limit = 10s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (auto status = WaitWithin(pid_, 1ms, true)) {
                if (!WIFSTOPPED(*status)) pid_ = -1;
                ReadWhatIsThere();
                return status;
            }
            ReadWhatIsThere();
        }
        return std::nullopt;
    }
    bool Saves(const std::string& password) {
        const testing::ProgramResult result = testing::RunProgram(
            {{"NOCTIVOR_DISPLAY", "headless"}, {"NOCTIVOR_DRIVE_C", drive.path().string()}}, password);
        return result.status == 3;  // every key correct, then the input ended
    }

    testing::TempDir drive;
    std::map<std::string, std::string> environment_;  // added to the run's, over the usual
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    termios before_{};
    std::string shown_;
};

TEST_F(TerminalRunTest, OutputNobodyReadsDoesNotOutlastSigterm) {
    // A first picture far larger than the pty holds: the program blocks in its output.
    Start(300, 100);
    ASSERT_TRUE(testing::WaitUntilAsleepInPoll(pid_, 10s)) << "the run never waited for the terminal";
    EXPECT_FALSE(WaitWithin(pid_, 1ms, true).has_value()) << "the run ended before it was stopped";
    kill(pid_, SIGTERM);
    const auto status = WaitWithin(pid_, 3s);
    ASSERT_TRUE(status.has_value()) << "the run went on after SIGTERM";
    pid_ = -1;
    EXPECT_EQ(ExitCode(*status), 4);
    EXPECT_TRUE(SameSettings(before_, Settings()));
}

TEST_F(TerminalRunTest, SigtstpGivesTheTerminalBackAndSigcontTakesItAgain) {
    Start();
    AtThePrompt();
    Type("du");
    ASSERT_TRUE(ReadUntil("*"));
    kill(pid_, SIGTSTP);
    const auto stopped = Ended();
    ASSERT_TRUE(stopped && WIFSTOPPED(*stopped) && WSTOPSIG(*stopped) == SIGTSTP) << "not stopped by SIGTSTP";
    ReadWhatIsThere();
    const std::string givenBack = TakeShown();
    EXPECT_TRUE(SameSettings(before_, Settings())) << "stopped with the terminal's settings changed";
    ASSERT_NE(givenBack.rfind(kLeave), std::string::npos);
    EXPECT_EQ(givenBack.rfind(kLeave), givenBack.size() - kLeave.size()) << "the normal screen comes back last";
    EXPECT_NE(givenBack.find(kCursorShown), std::string::npos);
    EXPECT_NE(givenBack.find(kTitleGivenBack), std::string::npos) << "stopped with our title";

    kill(pid_, SIGCONT);
    ASSERT_TRUE(ReadUntil("ENTER CURRENT PASSWORD")) << "nothing painted after SIGCONT";
    const std::string retaken = TakeShown();
    EXPECT_NE(retaken.find(kEnter), std::string::npos);
    EXPECT_NE(retaken.find(kTitlePushed), std::string::npos) << "the title not set again after SIGCONT";
    EXPECT_EQ(Settings().c_lflag & (ICANON | ECHO | ISIG), 0u) << "the keys are not raw again";
    Type("sk");
    ASSERT_TRUE(ReadUntil("ENTER NEW PASSWORD")) << "the keys typed after SIGCONT were not taken";
    Type("FG1\r");
    const auto status = Ended();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(ExitCode(*status), 0);
    EXPECT_TRUE(SameSettings(before_, Settings()));
    EXPECT_TRUE(Saves("FG1"));
}

TEST_F(TerminalRunTest, AfterAStopThatCannotBeCaughtTheRunTakesTheTerminalAgain) {
    Start();
    AtThePrompt();
    kill(pid_, SIGSTOP);
    ASSERT_TRUE(WaitWithin(pid_, 5s, true).has_value());
    // As a shell does for itself when its job stops.
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before_), 0);
    kill(pid_, SIGCONT);
    ASSERT_TRUE(ReadUntil("ENTER CURRENT PASSWORD")) << "not painted again after SIGCONT";
    const std::string retaken = TakeShown();
    EXPECT_NE(retaken.find(kEnter), std::string::npos);
    // The title was never given back: pushing it again would leave one of ours on the stack.
    EXPECT_EQ(retaken.find("\x1b[22;0t"), std::string::npos);
    EXPECT_EQ(Settings().c_lflag & (ICANON | ECHO), 0u);
    kill(pid_, SIGTERM);
    const auto status = Ended();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(ExitCode(*status), 4);
    EXPECT_TRUE(SameSettings(before_, Settings()));
}

TEST_F(TerminalRunTest, FatalSignalsGiveTheTerminalBackAndKeepTheirCause) {
    std::vector<int> signals = {SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGTRAP, SIGRTMIN + 2};
#if !defined(__SANITIZE_ADDRESS__)
    // An instrumented build answers these with the sanitizer's own report.
    signals.insert(signals.end(), {SIGSEGV, SIGBUS, SIGFPE, SIGILL});
#endif
    for (int signal : signals) {
        Start();
        AtThePrompt();
        Type("d");
        ASSERT_TRUE(ReadUntil("*")) << strsignal(signal);
        // Stopped, keys are typed ahead; the signal arrives as it goes on.
        kill(pid_, SIGSTOP);
        ASSERT_TRUE(WaitWithin(pid_, 5s, true).has_value());
        Type("zz");
        kill(pid_, signal);
        kill(pid_, SIGCONT);
        const auto status = Ended();
        ASSERT_TRUE(status.has_value()) << strsignal(signal);
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal)
            << strsignal(signal) << ": ended with " << ExitCode(*status);
        EXPECT_TRUE(SameSettings(before_, Settings())) << strsignal(signal);
        const std::string end = TakeShown();
        EXPECT_NE(end.rfind(kLeave), std::string::npos) << strsignal(signal) << ": the alternate screen stayed";
        EXPECT_NE(end.find(kCursorShown), std::string::npos) << strsignal(signal);
        EXPECT_NE(end.find(kTitleGivenBack), std::string::npos) << strsignal(signal) << ": our title stayed";
        EXPECT_EQ(PendingInput(), 0) << strsignal(signal) << ": keys typed ahead were left";
        close(master_);
        close(slave_);
        master_ = slave_ = -1;
    }
    EXPECT_EQ(testing::ReadFileBytes(drive.File("DUSKVEIL.CFG")),
              testing::ReadFileBytes(std::string(NOCTIVOR_SOURCE_DIR) + "/data/demo/DUSKVEIL.CFG"));
}

// In pixels, the picture goes with the terminal whenever it is given back
// (stopped, or a fatal signal) and comes back whole at its size.
TEST_F(TerminalRunTest, InPixelsThePictureGoesAtEveryGivingBackAndComesBackWhole) {
    struct Case {
        const char* graphics;
        std::string wholePicture;  // the start of the whole 960 x 720 picture
        std::string pictureGone;   // what takes every picture away
    };
    const Case cases[] = {{"kitty", "s=960,v=720", "\x1b_Ga=d,d=A,q=2\x1b\\"},
                          {"sixel", "\"1;1;960;720", "\x1b[2J\x1b[?8452l"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.graphics);
        Start(100, 39, 1000, 780, c.graphics);
        ASSERT_TRUE(ReadUntil(c.wholePicture)) << "no picture in pixels";
        ReadWhatIsThere();
        TakeShown();

        kill(pid_, SIGTSTP);
        const auto stopped = Ended();
        ASSERT_TRUE(stopped && WIFSTOPPED(*stopped)) << "not stopped by SIGTSTP";
        ReadWhatIsThere();
        const std::string givenBack = TakeShown();
        ASSERT_NE(givenBack.find(c.pictureGone), std::string::npos) << "the picture stayed while stopped";
        EXPECT_LT(givenBack.find(c.pictureGone), givenBack.rfind(kLeave));
        EXPECT_TRUE(SameSettings(before_, Settings()));

        kill(pid_, SIGCONT);
        ASSERT_TRUE(ReadUntil(c.wholePicture)) << "the picture did not come back whole";
        ReadWhatIsThere();
        TakeShown();

        kill(pid_, SIGQUIT);
        const auto status = Ended();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGQUIT);
        const std::string end = TakeShown();
        ASSERT_NE(end.find(c.pictureGone), std::string::npos) << "the picture stayed after a fatal signal";
        EXPECT_LT(end.find(c.pictureGone), end.rfind(kLeave));
        EXPECT_TRUE(SameSettings(before_, Settings()));
        close(master_);
        close(slave_);
        master_ = slave_ = -1;
    }
}

TEST_F(TerminalRunTest, ASizeNoScreenHasCountsAsNoSizeInPixels) {
    struct Case {
        const char* what;
        int pixelWidth, pixelHeight;  // from the driver
        const char* graphics;
        std::string answers;  // to the queries, when asked
        std::string shown;    // what the run shows
    };
    const Case cases[] = {
        {"the driver's 65535 x 65535, sixel forced", 65535, 65535, "sixel", "", "\"1;1;512;384"},
        {"an answer of 999999 x 999999 from a sixel terminal", 0, 0, "", "\x1b[4;999999;999999t\x1b[?62;4c",
         "ENTER CURRENT PASSWORD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(80, 24, c.pixelWidth, c.pixelHeight, c.graphics);
        if (!c.answers.empty()) {
            ASSERT_TRUE(ReadUntil("\x1b[c")) << "not asked";
            Type(c.answers);
        }
        ASSERT_TRUE(ReadUntil(c.shown)) << TakeShown();
        Type("xxxxx");
        const auto status = Ended();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(ExitCode(*status), 2) << "five wrong keys";
        EXPECT_TRUE(SameSettings(before_, Settings()));
        close(master_);
        close(slave_);
        master_ = slave_ = -1;
        TakeShown();
    }
}

TEST_F(TerminalRunTest, AnEntryWhoseKeySequencesBeginOneAnotherStillGivesKeys) {
    // libtermkey aborted the run at its start on such an entry (status 134).
    testing::TempDir terminfo;
    testing::WriteFileBytes(terminfo.File("entry.src"),
                            "noctest-clash|test,\n\tam, cols#80, lines#24, cup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[2J,\n"
                            "\tkbs=^?, kf1=\\E!1, kf2=\\177X, kcuu1=\\E[A, kcud1=\\E[AB,\n");
    const std::string tic =
        "tic -x -o '" + terminfo.path().string() + "' '" + terminfo.File("entry.src") + "' 2>/dev/null";
    if (std::system(tic.c_str()) != 0) GTEST_SKIP() << "tic is missing or refused the entry";
    environment_ = {{"TERM", "noctest-clash"}, {"TERMINFO", terminfo.path().string()}};
    Start();
    AtThePrompt();
    Type("dux\177sk");  // a wrong key and Backspace (DEL) in the current password: two wrong keys
    ASSERT_TRUE(ReadUntil("ENTER NEW PASSWORD"));
    kill(pid_, SIGTERM);
    const auto status = Ended();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(ExitCode(*status), 4);
    EXPECT_TRUE(SameSettings(before_, Settings()));
}

TEST_F(TerminalRunTest, ALateAnswerInTwoPiecesIsNoKeys) {
    // The queries go unanswered for longer than the run waits; then the
    // answer comes, cut in two by a slow link, with a pause longer than an
    // Escape's wait between its pieces. Taken as keys, its bytes were five
    // wrong keys and ended the run.
    Start();
    ASSERT_TRUE(ReadUntil("\x1b[c")) << "not asked";
    AtThePrompt();
    Type("\x1b[?6");
    std::this_thread::sleep_for(150ms);  // the pause is what is tested
    Type("2;4;22c");
    Type("dusk");
    ASSERT_TRUE(ReadUntil("ENTER NEW PASSWORD")) << "the answer's bytes were taken as keys";
    kill(pid_, SIGTERM);
    const auto status = Ended();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(ExitCode(*status), 4);
    EXPECT_TRUE(SameSettings(before_, Settings()));
}

TEST_F(TerminalRunTest, MemoryThatCannotBeHadIsTheFatalReport) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    // A terminal of 2000 x 600 cells in 10 MB of address space: the program
    // starts (in about 8 MB), its first frame does not fit (it needs over
    // 30 MB). A 4K kitty screen no longer serves: its picture is made from
    // the screen's lines and spans, in under a megabyte.
    Start(2000, 600, 0, 0, "", "10485760");
    ASSERT_TRUE(ReadUntil("Out of memory in module NOCTIVOR at address 1F3A:0410")) << TakeShown();
    const auto status = Ended();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(ExitCode(*status), 1);
    EXPECT_TRUE(SameSettings(before_, Settings()));
#endif
}

// Ctrl-F9 as xterm sends it, in the middle of the new password: the run ends as
// stopped from outside, the file and the terminal as they were, the title back.
TEST_F(TerminalRunTest, TheHostKeyEndsTheRunWithTheTerminalAndTheTitleGivenBack) {
    Start();
    ASSERT_TRUE(ReadUntil("ENTER CURRENT PASSWORD"));
    const std::string taken = TakeShown();
    const std::size_t title = taken.find(kTitlePushed);
    ASSERT_NE(title, std::string::npos) << "no title";
    EXPECT_NE(taken.find(drive.path().string() + " \u2014 Ctrl+F9 quits\x1b\\", title), std::string::npos);
    Type("dusk");
    ASSERT_TRUE(ReadUntil("ENTER NEW PASSWORD"));
    Type("ab");
    ASSERT_TRUE(ReadUntil("*"));
    Type("\x1b[20;5~");
    const auto status = Ended();
    ASSERT_TRUE(status.has_value()) << "the host key did not end the run";
    EXPECT_EQ(ExitCode(*status), 4);
    EXPECT_TRUE(SameSettings(before_, Settings()));
    const std::string end = TakeShown();
    EXPECT_NE(end.find(kTitleGivenBack), std::string::npos) << "our title stayed";
    EXPECT_EQ(end.rfind(kLeave), end.size() - kLeave.size()) << "the normal screen comes back last";
    EXPECT_EQ(testing::ReadFileBytes(drive.File("DUSKVEIL.CFG")),
              testing::ReadFileBytes(std::string(NOCTIVOR_SOURCE_DIR) + "/data/demo/DUSKVEIL.CFG"));
}

TEST_F(TerminalRunTest, KeysTypedOnAfterTheLastOneAreDiscardedUntilTheTypingPauses) {
    Start();
    AtThePrompt();
    Type("dusk");
    ASSERT_TRUE(ReadUntil("ENTER NEW PASSWORD"));
    Type("ABCDEFGHssword");  // the eighth character ends the run
    // The pauses are what is tested: shorter than the typing pause, they hold the terminal.
    std::this_thread::sleep_for(250ms);
    EXPECT_FALSE(WaitWithin(pid_, 1ms, true).has_value()) << "given back while the user was typing";
    Type("; rm -rf x");
    std::this_thread::sleep_for(250ms);
    Type("\r");
    const auto status = Ended();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(ExitCode(*status), 0);
    EXPECT_EQ(PendingInput(), 0) << "keys typed on were left for the shell";
    EXPECT_TRUE(SameSettings(before_, Settings()));
    EXPECT_TRUE(Saves("ABCDEFGH"));
}

TEST_F(TerminalRunTest, TypingThatDoesNotPauseDelaysTheEndOnlyAMoment) {
    Start();
    AtThePrompt();
    Type("dusk");
    ASSERT_TRUE(ReadUntil("ENTER NEW PASSWORD"));
    Type("ABCDEFGH");
    bool endedWhileTyping = false;
    for (int key = 0; key < 40 && !endedWhileTyping; ++key) {  // a key every 100 ms for 4 s
        std::this_thread::sleep_for(100ms);
        Type("x");
        if (auto status = WaitWithin(pid_, 1ms, true)) {
            endedWhileTyping = true;
            pid_ = -1;
            EXPECT_EQ(ExitCode(*status), 0);
        }
    }
    EXPECT_TRUE(endedWhileTyping) << "the terminal was held for as long as keys came";
    EXPECT_TRUE(SameSettings(before_, Settings()));
}

TEST_F(TerminalRunTest, AtThePromptTheRunSleepsUntilAResizeOrAKeyComes) {
    Start();
    AtThePrompt();
    ReadWhatIsThere();  // the rest of the first frame
    TakeShown();
    ASSERT_TRUE(testing::WaitUntilAsleepInPoll(pid_, 10s)) << "the run never waited for a key";
    const long before = testing::VoluntarySwitches(pid_);
    std::this_thread::sleep_for(10s);
    const long after = testing::VoluntarySwitches(pid_);
    ASSERT_GE(before, 0);
    // A wait with a timeout of 50 ms would have woken 200 times.
    EXPECT_LE(after - before, 1) << "wake-ups in 10 s at the prompt with nothing happening";
    ReadWhatIsThere();
    EXPECT_EQ(TakeShown(), "") << "something was sent while nothing happened";

    // The wait has no timeout, yet a change of size and a key still end it at once.
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 40;
    ioctl(master_, TIOCSWINSZ, &size);
    kill(pid_, SIGWINCH);  // the pty is not the run's controlling terminal
    ASSERT_TRUE(ReadUntil("ENTER CURRENT PASSWORD")) << "not painted again at the new size";
    ReadWhatIsThere();
    EXPECT_EQ(TakeShown().find("short of 40 x 25"), std::string::npos);
    Type("d");
    ASSERT_TRUE(ReadUntil("*")) << "the key was not taken";
    kill(pid_, SIGTERM);
    const auto status = Ended();
    ASSERT_TRUE(status.has_value()) << "the run went on after SIGTERM";
    EXPECT_EQ(ExitCode(*status), 4);
    EXPECT_TRUE(SameSettings(before_, Settings()));
}

TEST_F(TerminalRunTest, AnIgnoredSigtstpStaysIgnored) {
    {
        testing::IgnoredMeanwhile ignored(SIGTSTP);
        Start();
    }
    AtThePrompt();
    kill(pid_, SIGTSTP);
    // Dropped as it is sent: caught, it would be pending until the run stopped itself.
    EXPECT_TRUE(testing::WaitUntilAsleepInPoll(pid_, 10s)) << "SIGTSTP woke the run";
    EXPECT_FALSE(WaitWithin(pid_, 1ms, true).has_value()) << "SIGTSTP stopped or ended the run";
    EXPECT_EQ(Settings().c_lflag & (ICANON | ECHO), 0u) << "the terminal was given back";
    kill(pid_, SIGTERM);
    const auto status = Ended();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(ExitCode(*status), 4);
    EXPECT_TRUE(SameSettings(before_, Settings()));
}

}  // namespace
}  // namespace noctivor
