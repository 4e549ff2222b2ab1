#include "platform/host/process/run_signals.h"

#include <csignal>

#include "platform/host/process/fatal_signals.h"
#include "platform/host/process/stop_signals.h"

namespace noctivor::platform::host::process {

void CatchRunSignals() {
    // Signals the parent ignored stay ignored.
    StopSignals::Install();
    FatalSignals::Install();
    IgnoreClosedPipes();
    // Nor may a file size limit end the save: its write fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
}

void IgnoreClosedPipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace noctivor::platform::host::process
