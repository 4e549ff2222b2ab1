#include "platform/host/process/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/process/signal_install.h"
#include "platform/services/run_end.h"

namespace noctivor::platform::host::process {
namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_pending = 0;

void WriteWakeByte() {
    const int saved = errno;
    const char byte = 1;
    // The pipe does not block: when it is full it is readable already.
    if (g_pipe[1] >= 0) {
        [[maybe_unused]] const ssize_t ignored = write(g_pipe[1], &byte, 1);
    }
    errno = saved;
}

extern "C" void OnStopSignal(int) {
    g_pending = 1;
    WriteWakeByte();
}

}  // namespace

void StopSignals::Install() {
    if (g_pipe[0] >= 0) return;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) InstallUnlessIgnored(signal, OnStopSignal);
}

int StopSignals::WakeDescriptor() { return g_pipe[0]; }

bool StopSignals::Pending() { return g_pending != 0; }

void StopSignals::EndRunIfPending() {
    if (Pending()) services::EndRun(services::ExitStatus::kInterrupted);
}

void StopSignals::Wake() { WriteWakeByte(); }

void StopSignals::DrainWake() {
    if (g_pipe[0] < 0) return;
    char bytes[64];
    while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    // A stop signal whose byte was just read must still end the next wait.
    if (Pending()) WriteWakeByte();
}

}  // namespace noctivor::platform::host::process
