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

}  // namespace noctivor::platform::host::process
