// The entry of the terminal module (the shared object the program loads when
// a terminal is to be tried).
#include "backends/terminal/terminal_backend.h"
#include "platform/host/process/module_version_note.h"

#ifndef NOCTIVOR_VERSION
#error "NOCTIVOR_VERSION comes from the project version in CMakeLists.txt"
#endif

NOCTIVOR_MODULE_VERSION_NOTE(NOCTIVOR_VERSION);

extern "C" noctivor::app::Backend* noctivor_start_terminal_backend(
    const noctivor::app::settings::DriveSettings& drive, const noctivor::app::settings::TerminalSettings& settings,
    noctivor::app::StartProblem& problem) {
    return noctivor::backends::TryStartTerminalBackend(drive, settings, problem).release();
}
