#include "backends/window_module_loader.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "backends/window/message_box.h"
#include "backends/window/window_backend.h"
#include "backends/window_module_check.h"
#include "platform/host/stop_signals.h"
#include "shared/quoted_text.h"

namespace noctivor::backends {
namespace {

// The folder of the running program, from the kernel rather than argv[0] or
// the environment; empty when it cannot be read.
std::string ProgramFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string program(path, static_cast<std::size_t>(length));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

using StartEntry = app::Backend* (*)(const app::BackendSettings&, app::StartProblem&);
using MessageBoxEntry = bool (*)(const char*, bool);

// dlerror's words without the file name it begins with, which the note quotes itself.
std::string LoadError(const std::string& path) {
    const char* error = dlerror();
    std::string said = error != nullptr ? error : "dlopen failed";
    if (said.rfind(path + ": ", 0) == 0) said.erase(0, path.size() + 2);
    return QuotedIfUnsafe(said);
}

// Loads the first module found that is whole and of this build; nothing, with
// every reason, when none is.
void* LoadModule(std::string& problems) {
    const auto refuse = [&problems](const std::string& path, const std::string& why) {
        problems += (problems.empty() ? "" : "; ") + Quoted(path) + ": " + why;
    };
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        problems = "the program's own folder cannot be read";
        return nullptr;
    }
    for (const std::string& path : WindowModuleCandidates(folder)) {
        if (const std::string why = WhyNotAWholeModule(path); !why.empty()) {
            refuse(path, why);
            continue;
        }
        // Every symbol is bound now, so a module that does not fit the program
        // fails here rather than in the middle of a run. Never unloaded: the
        // backend's code lives in it until the program ends.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            refuse(path, LoadError(path));
            continue;
        }
        const std::string why = WhyNotThisVersion(static_cast<const char*>(dlsym(module, kWindowModuleVersion)));
        const char* missing = nullptr;
        for (const char* entry : {kWindowModuleEntry, kMessageBoxEntry}) {
            if (missing == nullptr && dlsym(module, entry) == nullptr) missing = entry;
        }
        if (why.empty() && missing == nullptr) return module;
        refuse(path, why.empty() ? std::string("no ") + missing : why);
        dlclose(module);
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> WindowModuleCandidates(const std::string& programFolder) {
    return {programFolder + "/" NOCTIVOR_WINDOW_MODULE_FILE,
            programFolder + "/" NOCTIVOR_MODULE_FROM_PROGRAM "/" NOCTIVOR_WINDOW_MODULE_FILE};
}

std::unique_ptr<app::Backend> TryStartWindowModule(const app::BackendSettings& settings, app::StartProblem& problem) {
    std::string problems;
    if (void* module = LoadModule(problems)) {
        const auto start = reinterpret_cast<StartEntry>(dlsym(module, kWindowModuleEntry));
        return std::unique_ptr<app::Backend>(start(settings, problem));
    }
    // Said once, in the note after the run, as every other reason for no display.
    problem.reason = "the window's module cannot be loaded (" + problems + ")";
    return nullptr;
}

bool ShowNoteInMessageBox(const std::string& note, bool failure) {
    std::string problems;
    void* module = LoadModule(problems);
    if (module == nullptr) return false;
    const auto show = reinterpret_cast<MessageBoxEntry>(dlsym(module, kMessageBoxEntry));
    // SDL shows its X11 box from a process it forks and waits for, deaf to
    // signals. The box gets a process group of its own, so that a stop signal
    // to the program closes it, SDL's process and all.
    const pid_t box = fork();
    if (box < 0) return show(note.c_str(), failure);
    if (box == 0) {
        setpgid(0, 0);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
        _exit(show(note.c_str(), failure) ? 0 : 1);
    }
    setpgid(box, box);  // in both, so that it holds before either goes on
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, box, 0));
    int status = 0;
    bool stopped = false;
    for (;;) {
        const pid_t waited = waitpid(box, &status, WNOHANG);
        if (waited == box || (waited < 0 && errno != EINTR)) break;
        if (!stopped && platform::host::StopSignals::Pending()) {
            kill(-box, SIGTERM);
            stopped = true;
        }
        platform::host::StopSignals::DrainWake();
        // Once stopped, only the box's end is awaited; without a descriptor
        // for that, look again now and then.
        pollfd fds[2] = {{stopped ? -1 : platform::host::StopSignals::WakeDescriptor(), POLLIN, 0}, {ended, POLLIN, 0}};
        poll(fds, 2, ended >= 0 ? -1 : 200);
    }
    if (ended >= 0) close(ended);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace noctivor::backends
