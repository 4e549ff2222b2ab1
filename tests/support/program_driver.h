// Driving the real program from outside for longer than one call: started
// with its own standard streams, kept waiting for keys, stopped by a signal,
// and a terminal read as it shows what the program writes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace noctivor::testing {

// Signals a test ignores on purpose while it starts the program, which must
// find them ignored; every other signal starts with its default action, even
// when the tests themselves were started with it ignored (nohup, a script's
// background command), since the program keeps what its parent ignored.
inline sigset_t& SignalsIgnoredOnPurpose() {
    static sigset_t set = [] {
        sigset_t empty;
        sigemptyset(&empty);
        return empty;
    }();
    return set;
}

// While alive, `signal` is ignored in this process, and so in programs started meanwhile.
class IgnoredMeanwhile {
public:
    explicit IgnoredMeanwhile(int signal) : signal_(signal) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(signal_, &ignore, &previous_);
        sigaddset(&SignalsIgnoredOnPurpose(), signal_);
    }
    ~IgnoredMeanwhile() {
        sigdelset(&SignalsIgnoredOnPurpose(), signal_);
        sigaction(signal_, &previous_, nullptr);
    }
    IgnoredMeanwhile(const IgnoredMeanwhile&) = delete;
    IgnoredMeanwhile& operator=(const IgnoredMeanwhile&) = delete;

private:
    int signal_;
    struct sigaction previous_ {};
};

// Starts the program (or a copy of it at `binary`) with the given standard
// streams, environment (plus PATH, HOME, TZ and the sanitizers' options) and
// arguments, in a process group of its own when asked; returns its process id.
inline pid_t Spawn(const std::map<std::string, std::string>& environment, const posix_spawn_file_actions_t& streams,
                   std::vector<std::string> arguments = {}, bool ownProcessGroup = false,
                   std::string binary = NOCTIVOR_BINARY) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal = 1; signal < SIGRTMIN; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP && !sigismember(&SignalsIgnoredOnPurpose(), signal)) {
            sigaddset(&defaults, signal);
        }
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGDEF;
    if (ownProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);
    std::vector<std::string> entries;
    for (const char* keep : {"PATH", "HOME", "TZ", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(keep)) entries.push_back(std::string(keep) + "=" + value);
    }
    for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{binary.data()};
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, binary.c_str(), &streams, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) throw std::runtime_error("cannot start " + binary);
    return pid;
}

// The program with its standard input held open, so that it waits for keys
// until it is stopped from outside; standard output goes to a file.
class HeldProgram {
public:
    HeldProgram(const std::map<std::string, std::string>& environment, const std::string& outputPath,
                const std::string& binary = NOCTIVOR_BINARY) {
        int keys[2];
        if (pipe2(keys, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, keys[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_ = Spawn(environment, actions, {}, false, binary);
        posix_spawn_file_actions_destroy(&actions);
        close(keys[0]);
        keys_ = keys[1];
    }
    ~HeldProgram() {
        if (pid_ > 0) Stop(SIGKILL);
        close(keys_);
    }
    HeldProgram(const HeldProgram&) = delete;
    HeldProgram& operator=(const HeldProgram&) = delete;

    pid_t pid() const { return pid_; }

    void Type(const std::string& bytes) {
        if (write(keys_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("cannot type into the program");
        }
    }
    // Sends the signal and returns the exit status (128 + signal when killed by it).
    int Stop(int signal) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int keys_ = -1;
};

inline bool AppearsWithinTenSeconds(const std::filesystem::path& path) {
    for (int wait = 0; wait < 1000; ++wait) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Reads what the terminal shows until `wanted` has appeared (10 s at most), CRs dropped.
inline std::string ReadTerminalUntil(int master, std::string& shown, const std::string& wanted) {
    for (int wait = 0; wait < 1000 && shown.find(wanted) == std::string::npos; ++wait) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 10) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\r') shown.push_back(buffer[i]);
        }
    }
    return shown;
}

}  // namespace noctivor::testing
