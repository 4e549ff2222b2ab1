// Signals that end the program at once (SIGQUIT, SIGSEGV, SIGABRT, SIGUSR1,
// SIGALRM ... every catchable one whose default action ends the process):
// the handler gives back a terminal the run has changed, then lets the signal
// take its default action, so the parent sees the real cause. It uses only
// async-signal-safe calls (write, tcflush, tcsetattr, fcntl, sigaction,
// raise) on data prepared beforehand, and never touches a file.
#pragma once

#include <termios.h>

#include <string_view>

namespace noctivor::platform::host::process {

class FatalSignals {
public:
    // Installs the handler for every such signal not ignored now. SIGPIPE and
    // SIGXFSZ are not among them: the program ignores them, so a reader that
    // went away or a file past the size limit is a write error and the run
    // ends with a status that says what happened.
    static void Install();

    // What the handler puts back while armed: `settings` onto `inFd` (whose
    // typed-ahead keys are dropped), after `bytes` (at most 96) written to
    // `outFd` as far as it takes them without blocking. `outFd` -1: no bytes.
    static void Arm(int inFd, const termios& settings, int outFd = -1, std::string_view bytes = {});
    static void Disarm();
    // The handler's restoring step, for a terminal armed; async-signal-safe.
    static void RestoreArmed();
};

}  // namespace noctivor::platform::host::process
