// The stop signals' event, for the Windows host's own waits.
#pragma once

namespace noctivor::platform::host {

// Signalled while a stop is pending or after StopSignals::Wake(); nullptr
// before StopSignals::Install(). A HANDLE.
void* StopEvent();

}  // namespace noctivor::platform::host
