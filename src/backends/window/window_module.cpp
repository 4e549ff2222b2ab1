// The entry of the window module (the shared object the program loads when a
// window is to be tried).
#include "backends/window/window_backend.h"

extern "C" noctivor::platform::Backend* noctivor_start_window_backend(
    const noctivor::platform::BackendSettings& settings) {
    return noctivor::backends::TryStartWindowBackend(settings).release();
}
