#include "backends/window/desktop/file_chooser.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "backends/window/desktop/portal_file_chooser.h"
#include "platform/host/process/stop_signals.h"

extern char** environ;

namespace noctivor::backends::window::desktop {
namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Waits for the child, however many signals come.
int WaitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

ExternalRun RunExternalChooser(const std::vector<std::string>& command) {
    ExternalRun run;
    if (command.empty() || command[0].empty() || command[0][0] != '/') return run;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // GTK's and Qt's warnings are no note of ours.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Signals this program ignores or catches are the chooser's to take as usual.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return run;
    }
    bool stopped = false;
    for (;;) {
        if (platform::host::process::StopSignals::Pending()) {
            kill(-child, SIGTERM);
            stopped = true;
            break;
        }
        pollfd fds[2] = {{output[0], POLLIN, 0}, {platform::host::process::StopSignals::WakeDescriptor(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents != 0) platform::host::process::StopSignals::DrainWake();  // a wake-up that was no stop
        if (fds[0].revents == 0) continue;
        char buffer[4096];
        const ssize_t length = read(output[0], buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) break;  // the end of its output
        if (run.printed.size() < kMostPrinted) {
            run.printed.append(buffer, static_cast<std::size_t>(length));
            // More than any path: kept cut short, which no answer passes.
            if (run.printed.size() > kMostPrinted) run.printed.resize(kMostPrinted);
        }
    }
    close(output[0]);
    const int status = WaitFor(child);
    if (stopped) {
        run.end = ExternalRun::End::kStopped;
    } else if (WIFEXITED(status)) {
        run.end = ExternalRun::End::kExited;
        run.status = WEXITSTATUS(status);
    }
    return run;
}

app::settings::FileAnswer AnswerOf(const ExternalRun& run) {
    using Kind = app::settings::FileAnswer::Kind;
    switch (run.end) {
        case ExternalRun::End::kStopped:
            return {Kind::kStopped, {}};
        case ExternalRun::End::kNotRun:
            return {Kind::kNoChooser, {}};
        case ExternalRun::End::kExited:
            break;
    }
    if (run.status == 1) return {Kind::kCancelled, {}};
    if (run.status != 0) return {Kind::kNoChooser, {}};
    if (const auto path = app::settings::ChosenPath(run.printed)) return {Kind::kChosen, *path};
    return {Kind::kCancelled, {}};  // an answer that is no path chooses nothing
}

app::settings::FileAnswer AskForPasswordFile(const app::settings::FileChooserSettings& settings,
                                             const std::string& folder) {
    PortalFileChooser portal(settings);
    app::settings::ChooserFacts facts;
    facts.portal = portal.available();
    facts.zenity = app::settings::FindOnPath("zenity", settings.searchPath, IsExecutableFile);
    facts.kdialog = app::settings::FindOnPath("kdialog", settings.searchPath, IsExecutableFile);
    facts.desktop = settings.desktop;
    for (const app::settings::Chooser& chooser : app::settings::ChoosersInOrder(facts)) {
        const app::settings::FileAnswer answer =
            chooser.kind == app::settings::ChooserKind::kPortal
                ? portal.Ask(folder)
                : AnswerOf(RunExternalChooser(app::settings::ChooserCommand(chooser, folder)));
        if (answer.kind != app::settings::FileAnswer::Kind::kNoChooser) return answer;
    }
    return {};
}

}  // namespace noctivor::backends::window::desktop
