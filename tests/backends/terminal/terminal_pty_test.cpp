// The terminal's own pieces on a pseudo-terminal: settings taken and given
// back exactly, the screens switched, keys read, a change of size, a hangup.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

#include "backends/terminal/device/terminal_device.h"
#include "backends/terminal/keys/key_decoder.h"
#include "backends/terminal/terminal_keyboard.h"
#include "backends/terminal/terminal_screen.h"
#include "platform/host/process/stop_signals.h"
#include "platform/services/run_end.h"
#include "support/key_bytes.h"

namespace noctivor::backends::terminal {
namespace {

using noctivor::testing::Ext;

// The pseudo-terminal answers no query: these tests are about the cells.
const pixels::GraphicsSetting kCellsOnly{pixels::GraphicsMode::kCells};

// The fields are compared one by one, with the speeds read through their accessors, because a
// memcmp of the whole structure could also compare padding bytes that mean nothing.
bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

class PtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    }
    void TearDown() override {
        if (master_ >= 0) close(master_);
        close(slave_);
    }
    // Everything the program side has written so far.
    std::string Output() {
        std::string out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
    void Type(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // One poll that may find no key. The keyboard waits with no timeout, so
    // the stop signals' wake descriptor is made readable, as a handler does,
    // again and again until the poll has returned.
    ByteString PollWoken(TerminalKeyboard& keyboard) {
        platform::host::process::StopSignals::Install();
        std::atomic<bool> returned{false};
        std::thread waker([&returned] {
            while (!returned) {
                platform::host::process::StopSignals::Wake();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        ByteString key = keyboard.Poll();
        returned = true;
        waker.join();
        return key;
    }
    // Polls until a key comes, for up to about a second.
    ByteString NextKey(TerminalKeyboard& keyboard) {
        for (int i = 0; i < 50; ++i) {
            ByteString key = keyboard.Poll();
            if (!key.empty()) return key;
            Output();  // keep the terminal's output flowing
        }
        return {};
    }

    // A value of -1 marks a side that is not open. TearDown tests master_ for it because the
    // hangup test closes that side itself.
    int master_ = -1, slave_ = -1;
    termios before_{};
};

TEST_F(PtyTest, TakeMakesTheInputRawAndGiveBackRestoresEverySetting) {
    device::TerminalDevice device(slave_, slave_, false);
    ASSERT_TRUE(device.Take());
    termios raw{};
    tcgetattr(slave_, &raw);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << "no line editing, echo or signal keys";
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | BRKINT), 0u) << "Enter stays 13, Ctrl-S and Ctrl-Q are keys";
    EXPECT_NE(raw.c_iflag & IGNBRK, 0u);
    EXPECT_NE(raw.c_oflag & OPOST, 0u) << "output is left as it was";
    device.GiveBack();
    termios after{};
    tcgetattr(slave_, &after);
    EXPECT_TRUE(SameSettings(before_, after));
    device.GiveBack();  // a second time changes nothing
    tcgetattr(slave_, &after);
    EXPECT_TRUE(SameSettings(before_, after));
}

TEST_F(PtyTest, TheAlternateScreenIsEnteredAndLeftWithTheCursorHiddenMeanwhile) {
    device::TerminalDevice device(slave_, slave_, false);
    ASSERT_TRUE(device.Take());
    const std::string entered = Output();
    EXPECT_NE(entered.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(entered.find("\x1b[?25l"), std::string::npos);
    device.GiveBack();
    const std::string left = Output();
    EXPECT_NE(left.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(left.find("\x1b[?7h"), std::string::npos);
    EXPECT_EQ(left.rfind("\x1b[?1049l"), left.size() - 8) << "the normal screen comes back last";
}

TEST_F(PtyTest, TheKeyboardShowsTheScreenThenGivesOneKeyAPoll) {
    device::TerminalDevice device(slave_, slave_, false);
    TerminalScreen screen(device, cells::ColourMode::kPalette256, kCellsOnly, false);
    keys::KeyDecoder decoder{device::TerminfoEntry("xterm")};
    TerminalKeyboard keyboard(device, screen, decoder);
    screen.EnterGraphicsMode();
    screen.MoveTextCursor(11, 10);
    screen.WriteText("ENTER CURRENT PASSWORD", true);
    Output();
    EXPECT_EQ(PollWoken(keyboard), "");
    EXPECT_NE(Output().find("ENTER CURRENT PASSWORD"), std::string::npos) << "shown when the key was awaited";
    Type("d\x1b[A\x03\r");
    EXPECT_EQ(NextKey(keyboard), "d");
    EXPECT_EQ(NextKey(keyboard), Ext(72));
    EXPECT_EQ(NextKey(keyboard), CharOf(3));
    EXPECT_EQ(NextKey(keyboard), CharOf(13));
    EXPECT_EQ(PollWoken(keyboard), "");
    EXPECT_EQ(Output(), "") << "nothing changed, nothing sent";
    screen.RestoreMode();
    termios after{};
    tcgetattr(slave_, &after);
    EXPECT_TRUE(SameSettings(before_, after));
}

TEST_F(PtyTest, AChangeOfSizeLaysTheScreenOutAgain) {
    device::TerminalDevice device(slave_, slave_, false);
    TerminalScreen screen(device, cells::ColourMode::kTrueColour, kCellsOnly, false);
    keys::KeyDecoder decoder{device::TerminfoEntry("xterm")};
    TerminalKeyboard keyboard(device, screen, decoder);
    screen.EnterGraphicsMode();
    PollWoken(keyboard);
    const std::string first = Output();
    EXPECT_EQ(first.find("short of 40 x 25"), std::string::npos) << "80 x 24 shows every row of text: no note";
    EXPECT_EQ(first.find("\x1b[2J"), first.rfind("\x1b[2J")) << "the screen is cleared once at the start";
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 40;
    ioctl(master_, TIOCSWINSZ, &size);
    raise(SIGWINCH);  // the test is not the pty's session, so the kernel sends it elsewhere
    PollWoken(keyboard);
    const std::string repaint = Output();
    EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
    // Every row of the new picture is written again, each from its start.
    const cells::CellLayout layout = cells::LayOutCells(120, 40);
    const std::regex rowStart("\x1b\\[[0-9]+;" + std::to_string(layout.left + 1) + "H");
    EXPECT_EQ(std::distance(std::sregex_iterator(repaint.begin(), repaint.end(), rowStart), std::sregex_iterator()),
              layout.height);
    screen.RestoreMode();
}

// In pixels, a change of size clears what was drawn and draws the whole
// picture again at the scale the new text area holds.
TEST_F(PtyTest, AChangeOfSizeDrawsThePictureAgainAtTheNewScale) {
    struct Case {
        pixels::GraphicsMode mode;
        const char* header;  // how the image gives its size, before width and height
        const char* separator;
    };
    for (const Case& c :
         {Case{pixels::GraphicsMode::kSixel, "\"1;1;", ";"}, Case{pixels::GraphicsMode::kKitty, "s=", ",v="}}) {
        SCOPED_TRACE(c.header);
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        size.ws_xpixel = 640;
        size.ws_ypixel = 384;
        ioctl(master_, TIOCSWINSZ, &size);
        device::TerminalDevice device(slave_, slave_, false);
        TerminalScreen screen(device, cells::ColourMode::kTrueColour, {c.mode}, false);
        keys::KeyDecoder decoder{device::TerminfoEntry("xterm")};
        TerminalKeyboard keyboard(device, screen, decoder);
        screen.EnterGraphicsMode();
        PollWoken(keyboard);
        const std::string first = Output();
        EXPECT_NE(first.find("\x1b[?25l"), std::string::npos) << "the cursor hidden";
        // 2 x does not fit 640 x 384, 1.5 x does: the largest 4:3 picture.
        EXPECT_NE(first.find(std::string(c.header) + "512" + c.separator + "384"), std::string::npos);
        // The mode is forced and the driver gives the size in pixels: nothing is asked, nothing waited for.
        EXPECT_EQ(first.find("\x1b[c"), std::string::npos);

        size.ws_col = 160;
        size.ws_row = 50;
        size.ws_xpixel = 1280;
        size.ws_ypixel = 800;
        ioctl(master_, TIOCSWINSZ, &size);
        raise(SIGWINCH);
        PollWoken(keyboard);
        const std::string again = Output();
        const std::size_t cleared = again.find("\x1b[2J");
        const std::size_t drawn = again.find(std::string(c.header) + "960" + c.separator + "720");
        EXPECT_NE(cleared, std::string::npos);
        EXPECT_NE(drawn, std::string::npos) << "three times in 1280 x 800";
        EXPECT_LT(cleared, drawn);
        if (c.mode == pixels::GraphicsMode::kKitty) {
            EXPECT_LT(again.find("\x1b_Ga=d,d=A"), drawn) << "the old image deleted";
        }
        screen.RestoreMode();
        Output();
    }
}

TEST_F(PtyTest, AHangupEndsTheRunAsStoppedFromOutside) {
    device::TerminalDevice device(slave_, slave_, false);
    TerminalScreen screen(device, cells::ColourMode::kPalette256, kCellsOnly, false);
    keys::KeyDecoder decoder{device::TerminfoEntry("xterm")};
    TerminalKeyboard keyboard(device, screen, decoder);
    screen.EnterGraphicsMode();
    PollWoken(keyboard);
    close(master_);
    master_ = -1;
    try {
        for (int i = 0; i < 50; ++i) keyboard.Poll();
        FAIL() << "the run went on after the terminal hung up";
    } catch (const platform::services::RunEnded& ended) {
        EXPECT_EQ(ended.status, platform::services::ExitStatus::kInterrupted);
    }
    screen.RestoreMode();
}

// The terminal asked what it can draw: a terminal that answers (kitty here)
// with keys typed in between, and one that does not answer in time.
TEST_F(PtyTest, TheQueriesAreAnsweredAndTheKeysTypedMeanwhileKept) {
    device::TerminalDevice device(slave_, slave_, false);
    TerminalScreen screen(device, cells::ColourMode::kTrueColour, {}, false);
    keys::KeyDecoder decoder{device::TerminfoEntry("xterm-kitty")};
    TerminalKeyboard keyboard(device, screen, decoder);
    std::string asked;
    std::thread terminal([&] {
        // Answers only once the device attributes were asked, as a terminal does.
        while (asked.find("\x1b[c") == std::string::npos) {
            pollfd output{master_, POLLIN, 0};
            poll(&output, 1, -1);
            asked += Output();
        }
        Type("d\x1b_Gi=31;OK\x1b\\\x1b[4;780;");
        Type("1000tu\x1b[?62;22c");
    });
    screen.EnterGraphicsMode();
    terminal.join();
    EXPECT_LT(asked.find("\x1b[?1049h"), asked.find("\x1b_Gi=31")) << "asked once the terminal is taken";
    EXPECT_LT(asked.find("\x1b[14t"), asked.find("\x1b[c"));
    screen.Present();  // the answers are read here
    EXPECT_EQ(screen.graphicsMode(), pixels::GraphicsMode::kKitty);
    EXPECT_EQ(NextKey(keyboard), "d");
    EXPECT_EQ(NextKey(keyboard), "u");
    const std::string painted = Output();
    EXPECT_NE(painted.find("a=T,f=100"), std::string::npos) << "the picture in the kitty protocol";
    EXPECT_NE(painted.find("s=960,v=720"), std::string::npos) << "at three times, from the pixel size answered";
    screen.RestoreMode();
    EXPECT_NE(Output().find("\x1b_Ga=d,d=A"), std::string::npos) << "the picture cleared at the end";
}

TEST_F(PtyTest, WithoutAnAnswerTheCellsAreUsedAndALateAnswerIsNoKey) {
    device::TerminalDevice device(slave_, slave_, false);
    TerminalScreen screen(device, cells::ColourMode::kTrueColour, {}, false);
    keys::KeyDecoder decoder{device::TerminfoEntry("xterm")};
    TerminalKeyboard keyboard(device, screen, decoder);
    const auto started = std::chrono::steady_clock::now();
    screen.EnterGraphicsMode();
    screen.Present();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "the wait gives up";
    EXPECT_EQ(screen.graphicsMode(), pixels::GraphicsMode::kCells);
    Type("\x1b[?63;4c\x1b_Gi=31;OK\x1b");
    Type("\\x");
    EXPECT_EQ(NextKey(keyboard), "x");
    EXPECT_EQ(screen.graphicsMode(), pixels::GraphicsMode::kCells) << "chosen once";
    screen.RestoreMode();
}

// The queries go out as the terminal is taken and the run goes on meanwhile:
// the answers are read when the first picture is to be drawn, and, when no
// picture was drawn, before the terminal is given back, so that none reaches
// the shell as typed text.
TEST_F(PtyTest, TheAnswersAreReadAtTheFirstPictureOrBeforeTheTerminalGoesBack) {
    {
        device::TerminalDevice device(slave_, slave_, false);
        TerminalScreen screen(device, cells::ColourMode::kTrueColour, {}, false);
        keys::KeyDecoder decoder{device::TerminfoEntry("xterm-kitty")};
        TerminalKeyboard keyboard(device, screen, decoder);
        screen.EnterGraphicsMode();
        EXPECT_NE(Output().find("\x1b[c"), std::string::npos) << "asked at once";
        // Answered only now: a taking that waited for the answers would have given up on them.
        Type("\x1b_Gi=31;OK\x1b\\\x1b[4;384;640t\x1b[?62;22c");
        EXPECT_EQ(PollWoken(keyboard), "");
        EXPECT_EQ(screen.graphicsMode(), pixels::GraphicsMode::kKitty);
        EXPECT_NE(Output().find("a=T,f=100"), std::string::npos) << "the picture in the kitty protocol";
        screen.RestoreMode();
        Output();
    }
    {
        device::TerminalDevice device(slave_, slave_, false);
        TerminalScreen screen(device, cells::ColourMode::kTrueColour, {}, false);
        screen.EnterGraphicsMode();
        std::thread terminal([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // an answer on its way
            Type("\x1b[?62;22c");
        });
        screen.RestoreMode();
        terminal.join();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // for an echo to come back
        // Left for the shell, the answer would be echoed as text now that the settings are back.
        EXPECT_EQ(Output().find("62;22c"), std::string::npos) << "the answer was left for the shell";
    }
}

}  // namespace
}  // namespace noctivor::backends::terminal
