// The entry of the window module (the shared object the program loads when a
// window is to be tried).
#include "backends/window/desktop/message_box.h"
#include "backends/window/window_backend.h"
#include "platform/host/process/module_version_note.h"

#ifndef NOCTIVOR_VERSION
#error "NOCTIVOR_VERSION comes from the project version in CMakeLists.txt"
#endif

NOCTIVOR_MODULE_VERSION_NOTE(NOCTIVOR_VERSION);

extern "C" noctivor::app::Backend* noctivor_start_window_backend(
    const noctivor::app::settings::DriveSettings& drive, const noctivor::app::settings::WindowSettings& settings,
    noctivor::app::StartProblem& problem) {
    return noctivor::backends::TryStartWindowBackend(drive, settings, problem).release();
}

extern "C" bool noctivor_show_message_box(const char* text, int kind) {
    return noctivor::backends::window::desktop::ShowMessageBox(text, kind);
}
