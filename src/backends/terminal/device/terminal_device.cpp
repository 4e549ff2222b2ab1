#include "backends/terminal/device/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "backends/terminal/device/job_control.h"
#include "backends/terminal/device/terminal_queries.h"
#include "platform/host/process/fatal_signals.h"
#include "platform/host/process/signal_install.h"
#include "platform/host/process/stop_signals.h"
#include "platform/host/process/typed_ahead.h"
#include "platform/services/run_end.h"

namespace noctivor::backends::terminal::device {
namespace {

volatile sig_atomic_t g_resized = 0;
struct sigaction g_previousWinch {};

// The wake descriptor ends the key wait, which has no timeout, at once.
extern "C" void OnWindowChange(int) {
    g_resized = 1;
    platform::host::process::StopSignals::Wake();
}

// Alternate screen, cursor hidden, autowrap off (the last cell of a row may be
// written without scrolling), default colours, screen cleared.
constexpr std::string_view kEnterSequence = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// The screen is cleared before the normal one comes back: where there is no
// alternate screen (screen without altscreen), the picture would stay.
constexpr std::string_view kLeaveSequence = "\x1b[0m\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";
// CAN first: it ends an escape sequence that a write cut short left open.
constexpr std::string_view kCutLeaveSequence = "\x18\x1b[0m\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";

// How long the terminal is given to take the last bytes once the run has been
// stopped; a terminal whose output is blocked gets its settings back without them.
constexpr std::chrono::milliseconds kLastBytesPatience{200};

termios RawFrom(const termios& saved) {
    termios raw = saved;
    // A BREAK is ignored as DOS swallowed Ctrl-Break; CR stays CR (Enter is 13).
    raw.c_iflag &= static_cast<tcflag_t>(~(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK));
    raw.c_iflag |= IGNBRK;
    // No line editing, no echo, and no signals from keys: Ctrl-C is the key of
    // code 3 and Ctrl-Z the key of code 26.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | ISIG | IEXTEN));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// The terminal behind `fd` opened once more, as a description of its own that
// does not block; -1 when that is not possible.
int OpenWithoutBlocking(int fd) {
    struct stat original {};
    if (fstat(fd, &original) != 0 || !S_ISCHR(original.st_mode)) return -1;
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const int reopened = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (reopened < 0) return -1;
    struct stat again {};
    if (fstat(reopened, &again) != 0 || again.st_rdev != original.st_rdev) {
        close(reopened);
        return -1;
    }
    return reopened;
}

}  // namespace

std::unique_ptr<TerminalDevice> TerminalDevice::Open(const std::string& term, bool standardStreamsAreTerminal,
                                                     bool forced) {
    if (term.empty() || term == "dumb") return nullptr;  // no escape sequences to draw with
    if (standardStreamsAreTerminal) {
        return std::make_unique<TerminalDevice>(STDIN_FILENO, STDOUT_FILENO, false);
    }
    if (!forced) return nullptr;
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    return std::make_unique<TerminalDevice>(fd, fd, true);
}

TerminalDevice::TerminalDevice(int inFd, int outFd, bool ownsFd)
    : inFd_(inFd), outFd_(outFd), ownsFd_(ownsFd), leave_(kLeaveSequence), cutLeave_(kCutLeaveSequence) {}

void TerminalDevice::ShowTitle(const TitleSequences& title) {
    title_ = title;
    ComposeLeaveBytes();
}

void TerminalDevice::ComposeLeaveBytes() {
    // The picture and the old title first, so that the normal screen comes back last.
    leave_ = pictureLeave_ + title_.giveBack + std::string(kLeaveSequence);
    cutLeave_ =
        std::string(kCutLeaveSequence.substr(0, 1)) + pictureLeave_ + title_.giveBack + std::string(kLeaveSequence);
}

TerminalDevice::~TerminalDevice() {
    GiveBack();
    if (writeFd_ >= 0) close(writeFd_);
    if (ownsFd_) close(inFd_);
}

bool TerminalDevice::Take() {
    if (taken_) return true;
    if (tcgetattr(inFd_, &saved_) != 0) return false;
    if (writeFd_ < 0) writeFd_ = OpenWithoutBlocking(outFd_);
    if (!Acquire()) return false;
    JobControl::Install();
    return true;
}

bool TerminalDevice::Acquire() {
    raw_ = RawFrom(saved_);
    // Armed before the settings change, so that no moment is left uncovered.
    platform::host::process::FatalSignals::Arm(inFd_, saved_, writeFd_ >= 0 ? writeFd_ : outFd_, cutLeave_);
    if (tcsetattr(inFd_, TCSANOW, &raw_) != 0) {
        platform::host::process::FatalSignals::Disarm();
        return false;
    }
    taken_ = true;
    platform::host::process::InstallUnlessIgnored(SIGWINCH, OnWindowChange, &g_previousWinch);
    g_resized = 0;
    SendEnterSequence();
    Write(title_.set);
    return true;
}

void TerminalDevice::SendEnterSequence() {
    Write(std::string(kEnterSequence) + pictureEnter_);
    freshlyCleared_ = !outputCut_ && !writeFailed_;
}

void TerminalDevice::GiveBack() {
    if (!taken_) return;
    Release(true);
    JobControl::Remove();
}

void TerminalDevice::Release(bool awaitTypingPause) {
    taken_ = false;
    // No typed-ahead key may reach the shell: the settings go back last.
    if (awaitTypingPause) {
        platform::host::process::DiscardTypingUntilPause(inFd_, lastKey_);
    } else {
        tcflush(inFd_, TCIFLUSH);
    }
    const bool delivered = !writeFailed_ && Send(outputCut_ ? cutLeave_ : leave_, false);
    outputCut_ = false;
    sigaction(SIGWINCH, &g_previousWinch, nullptr);
    // After the output above has reached the terminal, as the settings were;
    // at once when the terminal is not taking output.
    tcsetattr(inFd_, delivered ? TCSADRAIN : TCSANOW, &saved_);
    platform::host::process::FatalSignals::Disarm();
}

bool TerminalDevice::ServeJobControl() {
    platform::host::process::StopSignals::DrainWake();
    bool repaint = outputCut_;
    outputCut_ = false;
    if (!taken_) return repaint;
    if (JobControl::TakeStopRequest()) {
        Release(false);  // the user asked to stop now: no waiting for a pause
        JobControl::StopNow();
        JobControl::TakeContinued();
        // The shell may have changed the settings meanwhile; they are the ones to give back.
        if (tcgetattr(inFd_, &saved_) != 0 || !Acquire()) {
            JobControl::Remove();
            platform::services::EndRun(platform::services::ExitStatus::kInterrupted);
        }
        return true;
    }
    if (JobControl::TakeContinued()) {
        // Stopped by a signal that cannot be caught: the shell may have put its
        // own settings back and written over the screen.
        tcsetattr(inFd_, TCSANOW, &raw_);
        SendEnterSequence();
        return true;
    }
    return repaint;
}

void TerminalDevice::Size(int& columns, int& rows) const {
    winsize size{};
    if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    } else {
        columns = 80;
        rows = 24;
    }
}

void TerminalDevice::PixelSize(int& width, int& height) const {
    winsize size{};
    if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0 &&
        size.ws_xpixel <= kLargestPixelSide && size.ws_ypixel <= kLargestPixelSide) {
        width = size.ws_xpixel;
        height = size.ws_ypixel;
    } else {
        width = height = 0;
    }
}

void TerminalDevice::SetPictureModes(std::string enter, std::string leave) {
    pictureEnter_ = std::move(enter);
    pictureLeave_ = std::move(leave);
    ComposeLeaveBytes();
    if (!taken_) return;
    platform::host::process::FatalSignals::Arm(inFd_, saved_, writeFd_ >= 0 ? writeFd_ : outFd_, cutLeave_);
    Write(pictureEnter_);
}

bool TerminalDevice::TakeResized() {
    if (g_resized == 0) return false;
    g_resized = 0;
    return true;
}

void TerminalDevice::Write(std::string_view bytes) {
    if (writeFailed_ || bytes.empty()) return;
    if (!Send(bytes, true)) outputCut_ = true;
}

bool TerminalDevice::Send(std::string_view bytes, bool untilRequest) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + kLastBytesPatience;
    const int fd = writeFd_ >= 0 ? writeFd_ : outFd_;
    // Without a description of its own, the last bytes are sent with the shared
    // one switched to not blocking for a moment.
    const int sharedFlags = !untilRequest && writeFd_ < 0 ? fcntl(fd, F_GETFL) : -1;
    if (sharedFlags >= 0 && (sharedFlags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, sharedFlags | O_NONBLOCK);
    bool sent = true;
    while (!bytes.empty()) {
        if (untilRequest && (platform::host::process::StopSignals::Pending() || JobControl::StopRequested())) {
            sent = false;
            break;
        }
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;  // the loop asks first why
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int waitMs = -1;
            if (!untilRequest) {
                waitMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(giveUp - Clock::now()).count());
                if (waitMs <= 0) {
                    sent = false;
                    break;
                }
            }
            pollfd waits[2] = {{fd, POLLOUT, 0}, {platform::host::process::StopSignals::WakeDescriptor(), POLLIN, 0}};
            const nfds_t count = untilRequest && waits[1].fd >= 0 ? 2 : 1;
            poll(waits, count, waitMs);
            // Woken for a signal that neither stops nor ends the run (SIGCONT):
            // its flag stays for the keyboard to serve.
            if (count == 2 && waits[1].revents != 0 && !platform::host::process::StopSignals::Pending() &&
                !JobControl::StopRequested()) {
                platform::host::process::StopSignals::DrainWake();
            }
            continue;
        }
        writeFailed_ = true;  // the terminal has gone; a hangup signal ends the run
        sent = false;
        break;
    }
    if (sharedFlags >= 0 && (sharedFlags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, sharedFlags);
    return sent;
}

int TerminalDevice::Read(char* buffer, int capacity) {
    const ssize_t n = read(inFd_, buffer, static_cast<std::size_t>(capacity));
    if (n > 0) {
        lastKey_ = std::chrono::steady_clock::now();
        return static_cast<int>(n);
    }
    // Interrupted: the caller's loop asks whether a signal ends the run.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;
}

void TerminalDevice::DiscardTypedAhead() { tcflush(inFd_, TCIFLUSH); }

}  // namespace noctivor::backends::terminal::device
