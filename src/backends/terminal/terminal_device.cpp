#include "backends/terminal/terminal_device.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace noctivor::platform::terminal {
namespace {

volatile sig_atomic_t g_resized = 0;
struct sigaction g_previousWinch {};

extern "C" void OnWindowChange(int) { g_resized = 1; }

// Alternate screen, cursor hidden, autowrap off (the last cell of a row may be
// written without scrolling), default colours, screen cleared.
constexpr std::string_view kEnterSequence = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
constexpr std::string_view kLeaveSequence = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

}  // namespace

std::unique_ptr<TerminalDevice> TerminalDevice::Open(const Environment& environment, bool forced) {
    const std::string term = environment.Get("TERM").value_or("");
    if (term.empty() || term == "dumb") return nullptr;  // no escape sequences to draw with
    if (environment.stdinIsTerminal && environment.stdoutIsTerminal) {
        return std::make_unique<TerminalDevice>(STDIN_FILENO, STDOUT_FILENO, false);
    }
    if (!forced) return nullptr;
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    return std::make_unique<TerminalDevice>(fd, fd, true);
}

TerminalDevice::~TerminalDevice() {
    GiveBack();
    if (ownsFd_) close(inFd_);
}

bool TerminalDevice::Take() {
    if (taken_) return true;
    if (tcgetattr(inFd_, &saved_) != 0) return false;
    termios raw = saved_;
    // A BREAK is ignored as DOS swallowed Ctrl-Break; CR stays CR (Enter is 13).
    raw.c_iflag &= static_cast<tcflag_t>(~(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK));
    raw.c_iflag |= IGNBRK;
    // No line editing, no echo, and no signals from keys: Ctrl-C is the key of code 3.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | ISIG | IEXTEN));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(inFd_, TCSANOW, &raw) != 0) return false;
    taken_ = true;

    struct sigaction action {};
    action.sa_handler = OnWindowChange;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, &g_previousWinch);
    g_resized = 0;
    Write(kEnterSequence);
    return true;
}

void TerminalDevice::GiveBack() {
    if (!taken_) return;
    taken_ = false;
    Write(kLeaveSequence);
    sigaction(SIGWINCH, &g_previousWinch, nullptr);
    // After the output above has reached the terminal, as the settings were.
    tcsetattr(inFd_, TCSADRAIN, &saved_);
}

void TerminalDevice::Size(int& columns, int& rows) const {
    winsize size {};
    if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    } else {
        columns = 80;
        rows = 24;
    }
}

bool TerminalDevice::TakeResized() {
    if (g_resized == 0) return false;
    g_resized = 0;
    return true;
}

void TerminalDevice::Write(std::string_view bytes) {
    while (!bytes.empty() && !writeFailed_) {
        const ssize_t n = write(outFd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            writeFailed_ = true;  // the terminal has gone; a hangup signal ends the run
        }
    }
}

int TerminalDevice::Read(char* buffer, int capacity) {
    ssize_t n;
    do {
        n = read(inFd_, buffer, static_cast<std::size_t>(capacity));
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (n <= 0) return -1;
    return static_cast<int>(n);
}

void TerminalDevice::DiscardTypedAhead() { tcflush(inFd_, TCIFLUSH); }

}  // namespace noctivor::platform::terminal
