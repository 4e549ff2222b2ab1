// What scripts/test-windows.sh cannot do from Linux to a program under Wine:
//   hold-for-writing FILE READY   holds FILE open for writing as an emulator
//                                 does (sharing reading and writing), makes
//                                 READY, and lets go when its input ends
//   control-event EVENT MARK PROGRAM ARGS...
//                                 runs PROGRAM with this helper's standard
//                                 streams, gives it the console's control
//                                 event EVENT (c, break or close) once the
//                                 file MARK exists, and ends with its status.
//                                 The event comes as Windows gives it: a
//                                 thread of the program's own started at the
//                                 system's control routine (through the
//                                 handle its start gave, since the program
//                                 closes itself to other processes).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring Wide(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length > 0 ? length - 1 : 0));
    return wide;
}

int HoldForWriting(const char* file, const char* ready) {
    HANDLE held = CreateFileW(Wide(file).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s: error %lu\n", file, GetLastError());
        return 1;
    }
    HANDLE mark = CreateFileW(Wide(ready).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
    char byte = 0;
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got > 0) {
    }
    CloseHandle(held);
    return 0;
}

// One argument of a command line, quoted as Windows splits it.
std::wstring Argument(const std::wstring& text) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

int ControlEvent(const char* name, const char* mark, int argc, char** argv) {
    DWORD event = 0;
    if (std::strcmp(name, "c") == 0) {
        event = CTRL_C_EVENT;
    } else if (std::strcmp(name, "break") == 0) {
        event = CTRL_BREAK_EVENT;
    } else if (std::strcmp(name, "close") == 0) {
        event = CTRL_CLOSE_EVENT;
    } else {
        std::fprintf(stderr, "no such event: %s\n", name);
        return 2;
    }
    FARPROC routine = GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine");
    if (routine == nullptr) routine = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine");
    if (routine == nullptr) {
        std::fprintf(stderr, "no CtrlRoutine on this system\n");
        return 1;
    }
    std::wstring line;
    for (int i = 0; i < argc; ++i) line += (i == 0 ? L"" : L" ") + Argument(Wide(argv[i]));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", argv[0], GetLastError());
        return 1;
    }
    const std::wstring markPath = Wide(mark);
    while (GetFileAttributesW(markPath.c_str()) == INVALID_FILE_ATTRIBUTES &&
           WaitForSingleObject(child.hProcess, 5) == WAIT_TIMEOUT) {
    }
    if (WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT) {
        HANDLE thread = CreateRemoteThread(child.hProcess, nullptr, 0,
                                           reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(routine)),
                                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(event)), 0, nullptr);
        if (thread == nullptr) std::fprintf(stderr, "cannot give the event: error %lu\n", GetLastError());
        if (thread != nullptr) CloseHandle(thread);
    } else {
        std::fprintf(stderr, "the program ended before %s came\n", mark);
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "hold-for-writing") == 0) return HoldForWriting(argv[2], argv[3]);
    if (argc >= 5 && std::strcmp(argv[1], "control-event") == 0)
        return ControlEvent(argv[2], argv[3], argc - 4, argv + 4);
    std::fprintf(stderr,
                 "usage: test_helper hold-for-writing FILE READY | control-event c|break|close MARK PROGRAM ARGS...\n");
    return 2;
}
