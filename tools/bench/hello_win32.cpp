// The hello world of tools/bench/hello.cpp, importing the system DLLs that
// noctivor.exe imports besides the C run-time's (USER32 for the message box,
// ADVAPI32 for the process's security): under Wine, loading USER32 costs more
// than the rest of a headless run. The calls are never made; the linker
// imports only what the program names.
#include <windows.h>

#include <iostream>

int main(int argc, char**) {
    std::cout << "hello world\n";
    if (argc > 99) {
        MessageBoxW(nullptr, L"", L"", MB_OK);
        RegCloseKey(HKEY_CURRENT_USER);
    }
    return 0;
}
