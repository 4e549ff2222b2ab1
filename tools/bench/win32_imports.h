// The system DLLs noctivor.exe imports besides the C run-time's (USER32 and
// GDI32 for the window and the message box, ADVAPI32 for the process's
// security, and what SDL and the Open dialog bring: COMDLG32, IMM32, OLE32,
// OLEAUT32, SHELL32, VERSION, WINMM), imported by a Windows peer of the
// benchmarks: under Wine, loading them costs more than the rest of a headless
// run. The linker imports only what a program names, so one call from each
// is named here; none is ever made.
#pragma once

// The whole of windows.h declares every one of them.
#include <windows.h>

namespace bench {

// `never` is false whenever the program runs as measured.
inline void ImportNoctivorsDlls(bool never) {
    if (!never) return;
    MessageBoxW(nullptr, L"", L"", MB_OK);
    GetStockObject(BLACK_BRUSH);
    RegCloseKey(HKEY_CURRENT_USER);
    GetOpenFileNameW(nullptr);
    ImmGetContext(nullptr);
    CoInitialize(nullptr);
    SysFreeString(nullptr);
    ShellExecuteW(nullptr, nullptr, nullptr, nullptr, nullptr, SW_SHOW);
    GetFileVersionInfoSizeW(L"", nullptr);
    timeGetTime();
}

}  // namespace bench
