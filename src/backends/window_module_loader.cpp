#include "backends/window_module_loader.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "backends/program_module.h"
#include "backends/window/desktop/message_box.h"
#include "backends/window/window_backend.h"
#include "platform/host/process/stop_signals.h"

namespace noctivor::backends {
namespace {

using StartEntry = app::Backend* (*)(const app::settings::DriveSettings&, const app::settings::WindowSettings&,
                                     app::StartProblem&);
using MessageBoxEntry = bool (*)(const char*, int);

// `found`: some candidate is there at all.
void* LoadModule(std::string& problems, bool& found) {
    return LoadProgramModule(NOCTIVOR_WINDOW_MODULE_FILE, {kWindowModuleEntry, kMessageBoxEntry}, problems, &found);
}

}  // namespace

std::vector<std::string> WindowModuleCandidates(const std::string& programFolder) {
    return ProgramModuleCandidates(programFolder, NOCTIVOR_WINDOW_MODULE_FILE);
}

std::unique_ptr<app::Backend> TryStartWindowModule(const app::settings::DriveSettings& drive,
                                                   const app::settings::WindowSettings& settings,
                                                   app::StartProblem& problem) {
    std::string problems;
    bool found = false;
    if (void* module = LoadModule(problems, found)) {
        const auto start = reinterpret_cast<StartEntry>(dlsym(module, kWindowModuleEntry));
        return std::unique_ptr<app::Backend>(start(drive, settings, problem));
    }
    // Said once, in the note after the run, as every other reason for no display.
    problem.reason = "the window's module cannot be loaded (" + problems + ")";
    problem.notInstalled = !found;
    return nullptr;
}

bool ShowNoteInMessageBox(const std::string& note, app::settings::NoteBoxKind kind) {
    std::string problems;
    bool found = false;
    void* module = LoadModule(problems, found);
    if (module == nullptr) return false;
    const auto show = reinterpret_cast<MessageBoxEntry>(dlsym(module, kMessageBoxEntry));
    // SDL shows its X11 box from a process it forks and waits for, deaf to
    // signals. The box gets a process group of its own, so that a stop signal
    // to the program closes it, SDL's process and all.
    const pid_t box = fork();
    const int boxKind = static_cast<int>(kind);
    if (box < 0) return show(note.c_str(), boxKind);
    if (box == 0) {
        setpgid(0, 0);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
        _exit(show(note.c_str(), boxKind) ? 0 : 1);
    }
    setpgid(box, box);  // in both, so that it holds before either goes on
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, box, 0));
    int status = 0;
    bool stopped = false;
    for (;;) {
        const pid_t waited = waitpid(box, &status, WNOHANG);
        if (waited == box || (waited < 0 && errno != EINTR)) break;
        if (!stopped && platform::host::process::StopSignals::Pending()) {
            kill(-box, SIGTERM);
            stopped = true;
        }
        platform::host::process::StopSignals::DrainWake();
        // Once stopped, only the box's end is awaited; without a descriptor
        // for that, look again now and then.
        pollfd fds[2] = {{stopped ? -1 : platform::host::process::StopSignals::WakeDescriptor(), POLLIN, 0},
                         {ended, POLLIN, 0}};
        poll(fds, 2, ended >= 0 ? -1 : 200);
    }
    if (ended >= 0) close(ended);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace noctivor::backends
