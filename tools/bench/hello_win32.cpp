// The hello world of tools/bench/hello.cpp, importing the system DLLs that
// noctivor.exe imports besides the C run-time's (USER32 and GDI32 for the
// window and the message box, ADVAPI32 for the process's security, and what
// SDL and the Open dialog bring: COMDLG32, IMM32, OLE32, OLEAUT32, SHELL32,
// VERSION, WINMM): under Wine, loading them costs more than the rest of a
// headless run. The calls are never made; the linker imports only what the
// program names.
// The whole of windows.h declares every one of them.
#include <windows.h>

#include <iostream>

int main(int argc, char**) {
    std::cout << "hello world\n";
    if (argc > 99) {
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
    return 0;
}
