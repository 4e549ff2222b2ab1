// The host key ends a run at once, as a stop from outside does, with the
// password file untouched. It belongs to the machine the run is shown on, not
// to the DOS program, which never sees it: DOS emulators keep such a key for
// their users (Ctrl-F9 ends DOSBox), and in raw mode the terminal has no other
// way out.
#pragma once

#include "platform/services/run_end.h"

namespace noctivor::platform::host::process {

// As the usage text, the man page and the titles name it.
inline constexpr const char* kHostKeyName = "Ctrl+F9";

[[noreturn]] inline void EndRunByHostKey() { services::EndRun(services::ExitStatus::kInterrupted); }

}  // namespace noctivor::platform::host::process
