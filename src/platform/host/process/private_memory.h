// The run's memory holds the typed passwords: it stays the process's own, as
// password tools and agents keep theirs. No core file is written when a
// signal kills the run, and other processes of the same user may neither
// trace it nor read /proc/PID/mem.
#pragma once

namespace noctivor::platform::host::process {

// Makes the process non-dumpable. Call first in main. False when the system refused.
bool KeepMemoryPrivate();

}  // namespace noctivor::platform::host::process
