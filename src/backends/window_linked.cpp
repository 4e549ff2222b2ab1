// The window of the Windows build, linked into the program: Windows has no
// modules to load. The note after a run gets its box from Windows itself.
#include <windows.h>

#include "backends/window/window_backend.h"
#include "backends/window_module_loader.h"

namespace noctivor::backends {
namespace {

std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// A console program started from Explorer gets a console of its own, which
// nobody reads while the window shows the run: it is hidden, not closed, so
// that standard output and error still go somewhere.
void HideConsoleOfItsOwn() {
    DWORD processes[2];
    const HWND console = GetConsoleWindow();
    if (console != nullptr && GetConsoleProcessList(processes, 2) == 1) ShowWindow(console, SW_HIDE);
}

}  // namespace

std::unique_ptr<app::Backend> TryStartWindowModule(const app::settings::DriveSettings& drive,
                                                   const app::settings::WindowSettings& settings,
                                                   app::StartProblem& problem) {
    auto backend = TryStartWindowBackend(drive, settings, problem);
    if (backend != nullptr && backend->ShowsWindow()) HideConsoleOfItsOwn();
    return backend;
}

bool ShowNoteInMessageBox(const std::string& note, app::settings::NoteBoxKind kind) {
    const UINT icon = kind == app::settings::NoteBoxKind::kError     ? MB_ICONERROR
                      : kind == app::settings::NoteBoxKind::kWarning ? MB_ICONWARNING
                                                                     : MB_ICONINFORMATION;
    return MessageBoxW(nullptr, Wide(note).c_str(), L"noctivor", MB_OK | MB_SETFOREGROUND | icon) != 0;
}

}  // namespace noctivor::backends
