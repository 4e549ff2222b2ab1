// Installing a signal handler the way every handler of the program is
// installed: a signal the parent left ignored stays ignored (a run under nohup
// keeps ignoring SIGHUP), and no handler asks for restarted calls, so that a
// blocking wait or write returns when a signal arrives.
#pragma once

#include <signal.h>

#include <vector>

namespace noctivor::platform::host::process {

// Installs `handler` for `signal` with `flags` (never SA_RESTART) unless the
// signal is ignored now. `previous`, when given, receives what was there.
// False when the signal was ignored and is left so.
bool InstallUnlessIgnored(int signal, void (*handler)(int), struct sigaction* previous = nullptr);
bool InstallUnlessIgnored(int signal, void (*handler)(int, siginfo_t*, void*), int flags,
                          struct sigaction* previous = nullptr);
// The same for each of `signals`, one call each rather than two: every
// signal is blocked meanwhile, so that one the parent ignored, put back at
// once, is never handled (one that came meanwhile is dropped as it goes
// back). `previousOf[signal]`, when given, receives what was there.
void InstallEachUnlessIgnored(const std::vector<int>& signals, void (*handler)(int, siginfo_t*, void*), int flags,
                              struct sigaction* previousOf = nullptr);

}  // namespace noctivor::platform::host::process
