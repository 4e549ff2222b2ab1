#include "platform/host/process/run_signals.h"

#include "platform/host/process/stop_signals.h"

namespace noctivor::platform::host::process {

// The console's control events are the stop signals. A fault ends the
// process without the system's error box (KeepMemoryPrivate); there is no
// terminal mode to give back, and a closed pipe is a failed write already.
void CatchRunSignals() { StopSignals::Install(); }

// A write to a closed pipe fails on Windows; nothing ends the process.
void IgnoreClosedPipes() {}

}  // namespace noctivor::platform::host::process
