#include "platform/host/process/signal_install.h"

namespace noctivor::platform::host::process {
namespace {

bool Install(int signal, struct sigaction& action, struct sigaction* previous) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) return false;
    if (previous != nullptr) *previous = current;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) return false;
    sigemptyset(&action.sa_mask);
    action.sa_flags &= ~SA_RESTART;
    return sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

bool InstallUnlessIgnored(int signal, void (*handler)(int), struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    return Install(signal, action, previous);
}

bool InstallUnlessIgnored(int signal, void (*handler)(int, siginfo_t*, void*), int flags, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = flags | SA_SIGINFO;
    return Install(signal, action, previous);
}

void InstallEachUnlessIgnored(const std::vector<int>& signals, void (*handler)(int, siginfo_t*, void*), int flags,
                              struct sigaction* previousOf) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = (flags | SA_SIGINFO) & ~SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigset_t all, before;
    sigfillset(&all);
    if (pthread_sigmask(SIG_BLOCK, &all, &before) != 0) {
        for (int signal : signals)
            InstallUnlessIgnored(signal, handler, flags, previousOf ? &previousOf[signal] : nullptr);
        return;
    }
    for (int signal : signals) {
        struct sigaction current {};
        if (sigaction(signal, &action, &current) != 0) continue;
        if (previousOf != nullptr) previousOf[signal] = current;
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) sigaction(signal, &current, nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace noctivor::platform::host::process
