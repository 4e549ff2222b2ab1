// SIGINT, SIGTERM and SIGHUP end a run at the next wait, through the same
// orderly ending as everything else, without touching the password file. A
// signal the parent ignored stays ignored.
//
// Every wait of the program polls the wake descriptor beside what it waits
// for, and every blocking call that returns EINTR asks Pending() before it is
// tried again, so no wait and no write outlasts a stop signal.
#pragma once

namespace noctivor::platform::host::process {

class StopSignals {
public:
    // Installs the handlers; safe to call more than once.
    static void Install();
    // A descriptor that becomes readable when a stop signal has arrived, or
    // when another handler called Wake(), for poll(2).
    static int WakeDescriptor();
#ifdef _WIN32
    // Windows has no descriptor to poll: the event (a HANDLE) that is
    // signalled as the wake descriptor becomes readable, for
    // WaitForMultipleObjects; nullptr before Install().
    static void* WakeEvent();
#endif
    static bool Pending();
    // Ends the run (kInterrupted) when a stop signal has arrived.
    static void EndRunIfPending();
    // Makes the wake descriptor readable; async-signal-safe, for other handlers
    // whose signal a wait must notice.
    static void Wake();
    // Empties the wake descriptor after a Wake() was served; it stays readable
    // while a stop signal is pending.
    static void DrainWake();
};

}  // namespace noctivor::platform::host::process
