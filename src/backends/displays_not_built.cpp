// The Windows build of the program so far: headless runs and the console
// (terminal_linked.cpp). The window says that it is not in this build, so
// that the display choice falls through and the note says why; the note
// after a run still gets its message box, from Windows itself. Windows has
// no modules to load: the PNG writer is linked in.
#include <windows.h>

#include "backends/screenshots_module_loader.h"
#include "backends/window_module_loader.h"

namespace noctivor::backends {
namespace {

std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

void WriteLinkedScreenPng(const char* path, const platform::pc::VgaScreen& screen, std::string& problem) {
    problem = headless::WriteScreenPng(path, screen);
}

}  // namespace

std::unique_ptr<app::Backend> TryStartWindowModule(const app::settings::DriveSettings&,
                                                   const app::settings::WindowSettings&, app::StartProblem& problem) {
    problem.reason = "this Windows build of noctivor has no window yet; use --display=headless";
    return nullptr;
}

headless::ScreenPngWriter LoadScreenPngWriter(std::string&) { return WriteLinkedScreenPng; }

bool ShowNoteInMessageBox(const std::string& note, app::settings::NoteBoxKind kind) {
    const UINT icon = kind == app::settings::NoteBoxKind::kError     ? MB_ICONERROR
                      : kind == app::settings::NoteBoxKind::kWarning ? MB_ICONWARNING
                                                                     : MB_ICONINFORMATION;
    return MessageBoxW(nullptr, Wide(note).c_str(), L"noctivor", MB_OK | MB_SETFOREGROUND | icon) != 0;
}

}  // namespace noctivor::backends
