#include "backends/terminal/device/job_control.h"

#include <signal.h>

#include <utility>

#include "platform/host/process/signal_install.h"
#include "platform/host/process/stop_signals.h"

namespace noctivor::backends::terminal::device {
namespace {

volatile sig_atomic_t g_stopRequested = 0;
volatile sig_atomic_t g_continued = 0;
bool g_installed = false;
struct sigaction g_previousStop {};
struct sigaction g_previousContinue {};

extern "C" void OnStopRequest(int) {
    g_stopRequested = 1;
    platform::host::process::StopSignals::Wake();
}

extern "C" void OnContinue(int) {
    g_continued = 1;
    platform::host::process::StopSignals::Wake();
}

bool Take(volatile sig_atomic_t& flag) {
    if (flag == 0) return false;
    flag = 0;
    return true;
}

}  // namespace

void JobControl::Install() {
    if (g_installed) return;
    g_installed = true;
    g_stopRequested = 0;
    g_continued = 0;
    platform::host::process::InstallUnlessIgnored(SIGTSTP, OnStopRequest, &g_previousStop);
    platform::host::process::InstallUnlessIgnored(SIGCONT, OnContinue, &g_previousContinue);
}

void JobControl::Remove() {
    if (!g_installed) return;
    g_installed = false;
    sigaction(SIGTSTP, &g_previousStop, nullptr);
    sigaction(SIGCONT, &g_previousContinue, nullptr);
    g_continued = 0;
    if (Take(g_stopRequested)) raise(SIGTSTP);  // as it would have done had it come a moment later
}

bool JobControl::StopRequested() { return g_stopRequested != 0; }

bool JobControl::TakeStopRequest() { return Take(g_stopRequested); }

bool JobControl::TakeContinued() { return Take(g_continued); }

void JobControl::StopNow() {
    struct sigaction stopDefault {};
    stopDefault.sa_handler = SIG_DFL;
    sigemptyset(&stopDefault.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &stopDefault, &ours);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(SIGTSTP);  // stops here; a process group without a parent shell is not stopped
    sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace noctivor::backends::terminal::device
