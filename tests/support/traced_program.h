// Whole runs of the real program under strace, which can hold a run at a
// chosen system call (delay injection) or kill it there, so that two runs
// are made to overlap at exactly the step a test names. Keys are typed
// through a pipe, standard output goes to a file, and the screenshots show
// when a run has read the password file and waits for its first key.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/process_wait.h"
#include "support/program_driver.h"
#include "support/test_support.h"

namespace noctivor::testing {

// Whether strace is here and may trace (a container may forbid ptrace).
inline bool StraceWorks() { return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }

// Whether strace -P can follow the descriptors of a run: it reads them in
// /proc, which the program, non-dumpable, keeps from every user but root.
inline bool PathScopeWorks() { return geteuid() == 0; }

// Which calls strace records and tampers with, and where its record goes.
struct TraceScope {
    // With paths, only the calls on them (a name, or a descriptor that leads
    // there) are recorded, injected into and counted by when=N: strace -P.
    std::vector<std::string> paths;
    std::string recordTo = "/dev/null";
};

class TracedRun {
public:
    // `injections` are strace -e inject=... values, e.g. "renameat:delay_enter=800000".
    // `arguments` follow the program's name. With `user`, the run (strace
    // too) is that user's, with the group of the same number and no others
    // (setpriv becomes strace in the same process).
    TracedRun(const std::string& driveC, const std::vector<std::string>& injections,
              const std::vector<std::string>& arguments = {}, std::optional<uid_t> user = std::nullopt,
              const TraceScope& scope = {}) {
        int keys[2];
        if (pipe2(keys, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        std::vector<std::string> args;
        if (user) {
            const std::string id = std::to_string(*user);
            args = {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
            // The run writes its screenshots as that user.
            if (chown(shots_.path().c_str(), *user, *user) != 0)
                throw std::runtime_error("cannot give the run its folder");
        }
        args.insert(args.end(), {"strace", "-f", "-qq", "-o", scope.recordTo});
        for (const std::string& path : scope.paths) args.insert(args.end(), {"-P", path});
        for (const std::string& injection : injections) {
            args.push_back("-e");
            args.push_back("inject=" + injection);
        }
        args.push_back(NOCTIVOR_BINARY);
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = {"NOCTIVOR_DISPLAY=headless", "NOCTIVOR_DRIVE_C=" + driveC,
                                                "NOCTIVOR_SCREENSHOTS=" + shots_.path().string()};
        for (const char* keep : {"PATH", "HOME", "TZ", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(keep)) environment.push_back(std::string(keep) + "=" + value);
        }
        // The leak check traces the process itself, which it cannot do under strace.
        const char* asan = std::getenv("ASAN_OPTIONS");
        environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");

        std::vector<char*> argv, envp;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, keys[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, output_.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, output_.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(keys[0]);
        keys_ = keys[1];
        if (spawned != 0) throw std::runtime_error("cannot start strace");
    }
    ~TracedRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (keys_ >= 0) close(keys_);
    }
    TracedRun(const TracedRun&) = delete;
    TracedRun& operator=(const TracedRun&) = delete;

    // The password file has been read and the first key is awaited.
    bool WaitsForKeys() const { return AppearsWithinTenSeconds(shots_.path() / "0001.png"); }
    void Type(const std::string& bytes) {
        if (write(keys_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("cannot type into the program");
        }
    }
    // The program itself, strace's child: killing it leaves strace to end with it.
    pid_t ProgramPid() const {
        const std::string children = "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children";
        std::string text = ReadFileBytes(children);
        return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
    }
    // True once the program stands stopped in `call` (a SYS_ number), as a
    // delay injected there holds it; false after 10 s. Held, not passing by:
    // a call the program only goes through (an earlier flock of the same
    // save) shows there for a moment, while every delay the tests inject
    // lasts most of a second at least, so it must be seen there for kHeldFor
    // on end.
    bool HeldAt(long call) const {
        constexpr auto kHeldFor = std::chrono::milliseconds(100);
        const std::string wanted = std::to_string(call) + " ";
        std::optional<std::chrono::steady_clock::time_point> since;
        return WaitUntil(
            [&] {
                const pid_t pid = ProgramPid();
                if (pid <= 0 || ReadFileBytes("/proc/" + std::to_string(pid) + "/syscall").rfind(wanted, 0) != 0) {
                    since.reset();
                    return false;
                }
                const auto now = std::chrono::steady_clock::now();
                if (!since) since = now;
                return now - *since >= kHeldFor;
            },
            std::chrono::seconds(10));
    }
    // The exit status (128 + signal when killed by one).
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Output() const { return ReadFileBytes(output_.File("out")); }
    std::string Errors() const { return ReadFileBytes(output_.File("err")); }

private:
    TempDir shots_;
    TempDir output_;
    pid_t pid_ = -1;
    int keys_ = -1;
};

// How many calls of `call` strace's record holds.
inline int CallsIn(const std::string& record, const std::string& call) {
    std::istringstream lines(record);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" " + call + "(") != std::string::npos) ++count;
    }
    return count;
}

}  // namespace noctivor::testing
