// SIGINT, SIGTERM and SIGHUP end a run at the next key poll, through the same
// orderly ending as everything else, without touching the password file.
#pragma once

namespace noctivor::platform {

class StopSignals {
public:
    // Installs the handlers; safe to call more than once.
    static void Install();
    // A descriptor that becomes readable when a stop signal has arrived, for poll(2).
    static int WakeDescriptor();
    static bool Pending();
    // Ends the run (kInterrupted) when a stop signal has arrived.
    static void EndRunIfPending();
};

}  // namespace noctivor::platform
