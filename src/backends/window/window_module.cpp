// The entry of the window module (the shared object the program loads when a
// window is to be tried).
#include "backends/window/window_backend.h"

extern "C" noctivor::app::Backend* noctivor_start_window_backend(const noctivor::app::BackendSettings& settings,
                                                                 noctivor::app::StartProblem& problem) {
    return noctivor::backends::TryStartWindowBackend(settings, problem).release();
}
