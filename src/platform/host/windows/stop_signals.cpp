#include "platform/host/process/stop_signals.h"

#include <windows.h>

#include <atomic>

#include "platform/host/windows/stop_event.h"
#include "platform/services/run_end.h"

namespace noctivor::platform::host::process {
namespace {

// Ctrl+C, Ctrl+Break, the console window closed, the user logging off and
// the system shutting down are Windows' stop signals. The handler runs on a
// thread of its own and sets the event every wait of the run watches; a
// file read that the run makes itself is cancelled too (over and over,
// since the run may be just about to start one) until the run has seen the stop.
std::atomic<bool> g_pending{false};
HANDLE g_event = nullptr;    // manual reset: signalled while a wake is to be served
HANDLE g_noticed = nullptr;  // set when the run has seen the stop
HANDLE g_mainThread = nullptr;

BOOL WINAPI OnControlEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            break;
        default:
            return FALSE;
    }
    g_pending = true;
    SetEvent(g_event);
    // Returning from a close, logoff or shutdown event ends the process at
    // once: the handler holds on until the run's own end does it, which the
    // system allows for some seconds.
    const bool endsProcess = event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT;
    for (int round = 0; endsProcess || round < 500; ++round) {
        if (g_mainThread != nullptr) CancelSynchronousIo(g_mainThread);
        if (WaitForSingleObject(g_noticed, 10) == WAIT_OBJECT_0 && !endsProcess) break;
    }
    return TRUE;
}

}  // namespace

void StopSignals::Install() {
    if (g_event != nullptr) return;
    g_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_noticed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_mainThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    // A Ctrl+C the parent disabled (a process group of its own) stays so:
    // the system then never calls the handler for it.
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

int StopSignals::WakeDescriptor() { return -1; }  // Windows waits on StopEvent() instead

bool StopSignals::Pending() { return g_pending; }

void StopSignals::EndRunIfPending() {
    if (!Pending()) return;
    if (g_noticed != nullptr) SetEvent(g_noticed);
    services::EndRun(services::ExitStatus::kInterrupted);
}

void StopSignals::Wake() {
    if (g_event != nullptr) SetEvent(g_event);
}

void StopSignals::DrainWake() {
    if (g_event != nullptr && !Pending()) ResetEvent(g_event);
}

void* StopSignals::WakeEvent() { return g_event; }

}  // namespace noctivor::platform::host::process

// The Windows host's own waits, of either concern, share the event.
void* noctivor::platform::host::StopEvent() { return process::g_event; }
