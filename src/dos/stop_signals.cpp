/*
 * Turns stop signals into a flag and a readable pipe, so that the run ends from ordinary code and
 * not inside a handler. Install must come first; after that a waiter can poll WakeDescriptor and
 * then ask Pending.
 */
#include "dos/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "services/run_end.h"

namespace noctivor::platform {
namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_pending = 0;

extern "C" void OnStopSignal(int) {
    const int saved = errno;
    // Set before the pipe is written, so a waiter woken by the byte already finds the flag set.
    g_pending = 1;
    const char byte = 1;
    if (g_pipe[1] >= 0) {
        [[maybe_unused]] const ssize_t ignored = write(g_pipe[1], &byte, 1);
    }
    errno = saved;
}

}  // namespace

void StopSignals::Install() {
    if (g_pipe[0] >= 0) return;
    // Non-blocking, so a full pipe cannot hang the handler. Without a pipe the flag still works.
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns at once
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int StopSignals::WakeDescriptor() { return g_pipe[0]; }

bool StopSignals::Pending() { return g_pending != 0; }

void StopSignals::EndRunIfPending() {
    if (Pending()) EndRun(ExitStatus::kInterrupted);
}

}  // namespace noctivor::platform
