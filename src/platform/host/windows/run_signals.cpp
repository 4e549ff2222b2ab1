#include "platform/host/run_signals.h"

#include "platform/host/stop_signals.h"

namespace noctivor::platform::host {

// The console's control events are the stop signals. A fault ends the
// process without the system's error box (KeepMemoryPrivate); there is no
// terminal mode to give back, and a closed pipe is a failed write already.
void CatchRunSignals() { StopSignals::Install(); }

// A write to a closed pipe fails on Windows; nothing ends the process.
void IgnoreClosedPipes() {}

}  // namespace noctivor::platform::host
