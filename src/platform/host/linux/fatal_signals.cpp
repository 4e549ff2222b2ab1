#include "platform/host/process/fatal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host/process/signal_install.h"

namespace noctivor::platform::host::process {
namespace {

struct ArmedTerminal {
    int inFd = -1;
    int outFd = -1;
    termios settings{};
    char bytes[96]{};
    std::size_t length = 0;
};

ArmedTerminal g_terminal;
volatile sig_atomic_t g_armed = 0;
struct sigaction g_previous[NSIG];

// Each catchable signal whose default action ends the process, but the stop
// signals (an orderly end), SIGPIPE and SIGXFSZ (ignored).
std::vector<int> FatalSignalNumbers() {
    std::vector<int> signals{SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGSEGV, SIGUSR1,
                             SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

void WriteWithoutBlocking(int fd, const char* bytes, std::size_t length) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return;
    const bool wasBlocking = (flags & O_NONBLOCK) == 0;
    if (wasBlocking) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n <= 0) break;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    if (wasBlocking) fcntl(fd, F_SETFL, flags);
}

extern "C" void OnFatalSignal(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    FatalSignals::RestoreArmed();
    const struct sigaction& previous = g_previous[signal];
    // A handler that was there before ours (a sanitizer's) gets the signal as before.
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        errno = saved;
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        errno = saved;
        previous.sa_handler(signal);
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // A fault raised by an instruction comes again when this returns, now with
    // the default action.
    errno = saved;
}

}  // namespace

void FatalSignals::Install() { InstallEachUnlessIgnored(FatalSignalNumbers(), OnFatalSignal, 0, g_previous); }

void FatalSignals::Arm(int inFd, const termios& settings, int outFd, std::string_view bytes) {
    g_armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_terminal.inFd = inFd;
    g_terminal.outFd = outFd;
    g_terminal.settings = settings;
    g_terminal.length = std::min(bytes.size(), sizeof g_terminal.bytes);
    if (g_terminal.length > 0) std::memcpy(g_terminal.bytes, bytes.data(), g_terminal.length);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_armed = 1;
}

void FatalSignals::Disarm() {
    g_armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void FatalSignals::RestoreArmed() {
    if (g_armed == 0) return;
    g_armed = 0;
    if (g_terminal.outFd >= 0 && g_terminal.length > 0) {
        WriteWithoutBlocking(g_terminal.outFd, g_terminal.bytes, g_terminal.length);
    }
    tcflush(g_terminal.inFd, TCIFLUSH);
    tcsetattr(g_terminal.inFd, TCSANOW, &g_terminal.settings);
}

}  // namespace noctivor::platform::host::process
