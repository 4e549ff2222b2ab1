// The file chooser on Windows: the system's own Open dialog, which shows
// DUSKVEIL.CFG first and lets any file be chosen; a file of another name is
// refused after it, as a PATH of another name is.
#include <windows.h>
// After windows.h, which it needs.
#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include "backends/window/desktop/file_chooser.h"
#include "platform/host/process/stop_signals.h"

namespace noctivor::backends::window::desktop {
namespace {

std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(length - 1));
    return utf8;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Where the dialog opens: `folder` made whole (Wine's dialog faults on a
// start it cannot use, "/" and relative names among them), else the
// user's documents; empty when neither is a folder.
std::wstring StartFolder(const std::string& folder) {
    std::wstring wide = Wide(folder);
    for (wchar_t& c : wide) {
        if (c == L'/') c = L'\\';
    }
    std::wstring full(32768, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length > 0 && length < full.size()) {
        full.resize(length);
        if (IsFolder(full)) return full;
    }
    wchar_t documents[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents) == S_OK &&
        IsFolder(documents)) {
        return documents;
    }
    return {};
}

}  // namespace

app::settings::FileAnswer AskForPasswordFile(const app::settings::FileChooserSettings&, const std::string& folder) {
    using Kind = app::settings::FileAnswer::Kind;
    // Long paths fit; a longer one is refused by the dialog, not cut short.
    std::wstring chosen(32768, L'\0');
    const std::wstring start = StartFolder(folder);
    static const wchar_t kFilter[] = L"The screen saver's password file (DUSKVEIL.CFG)\0DUSKVEIL.CFG\0All files\0*.*\0";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.lpstrFilter = kFilter;
    dialog.lpstrFile = chosen.data();
    dialog.nMaxFile = static_cast<DWORD>(chosen.size());
    dialog.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    dialog.lpstrTitle = L"noctivor: where is DUSKVEIL.CFG?";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
    // The dialog shows the shell's folders, which are COM objects.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const BOOL picked = GetOpenFileNameW(&dialog);
    const DWORD problem = picked ? 0 : CommDlgExtendedError();
    if (SUCCEEDED(com)) CoUninitialize();
    if (platform::host::process::StopSignals::Pending()) return {Kind::kStopped, {}};
    if (picked) return {Kind::kChosen, Utf8(chosen.c_str())};
    // No error: the user closed the dialog.
    return {problem == 0 ? Kind::kCancelled : Kind::kNoChooser, {}};
}

}  // namespace noctivor::backends::window::desktop
