// Job control while the terminal is taken. Raw input keeps Ctrl-Z a key (code
// 26), so SIGTSTP comes only from outside (kill, a debugger, a shell's job
// commands). The handlers only note the signal and wake the run's wait; the
// run then gives the terminal back, stops, and takes it again when continued.
#pragma once

namespace noctivor::backends::terminal::device {

class JobControl {
public:
    // Catches SIGTSTP and SIGCONT, each unless the parent left it ignored.
    static void Install();
    // Puts back what was there; a SIGTSTP noted meanwhile stops the process now.
    static void Remove();

    static bool StopRequested();
    // True once after each SIGTSTP noted.
    static bool TakeStopRequest();
    // True once after each SIGCONT noted.
    static bool TakeContinued();
    // Stops the process as SIGTSTP's default action does; returns once continued.
    static void StopNow();
};

}  // namespace noctivor::backends::terminal::device
