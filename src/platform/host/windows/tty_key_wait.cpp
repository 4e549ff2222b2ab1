#include "platform/host/process/tty_key_wait.h"

#include <io.h>
#include <windows.h>

#include "platform/host/files/stopping_io.h"
#include "platform/host/process/stop_signals.h"
#include "platform/host/windows/stop_event.h"

namespace noctivor::platform::host::process {
namespace {

// A moment to read the report before a stray key ends it.
constexpr DWORD kReadingPauseMs = 300;
// How long no key must come before the console is given back.
constexpr DWORD kTypingPauseMs = 500;

// Waits for the console's input or a stop; true for input.
bool WaitForInput(HANDLE console, DWORD milliseconds) {
    HANDLE waits[2] = {console, static_cast<HANDLE>(StopEvent())};
    const DWORD count = waits[1] != nullptr ? 2 : 1;
    return WaitForMultipleObjects(count, waits, FALSE, milliseconds) == WAIT_OBJECT_0;
}

// True when the next input record, now read, is a key pressed.
bool ReadKeyPress(HANDLE console) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!ReadConsoleInputW(console, &record, 1, &read) || read == 0) return false;
    return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown;
}

}  // namespace

void AwaitKeyOnTerminal(int fd) {
    const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
        char byte;
        files::ReadUnlessStopped(fd, &byte, 1);
        return;
    }
    WaitForSingleObject(static_cast<HANDLE>(StopEvent()), kReadingPauseMs);
    FlushConsoleInputBuffer(console);
    while (!StopSignals::Pending()) {
        if (!WaitForInput(console, INFINITE)) {
            if (!StopSignals::Pending()) StopSignals::DrainWake();
            continue;
        }
        if (ReadKeyPress(console)) break;
    }
    // Keys typed on after the one that ended the wait go nowhere.
    while (!StopSignals::Pending() && WaitForInput(console, kTypingPauseMs)) FlushConsoleInputBuffer(console);
    FlushConsoleInputBuffer(console);
}

}  // namespace noctivor::platform::host::process
