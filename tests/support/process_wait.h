// Waiting for a started program with a bound, so that a run that hangs fails
// its test instead of hanging it.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace noctivor::testing {

// The raw wait status once the program has ended (or, with `untraced`,
// stopped) within `limit`; nothing, and the program killed, when it has not.
inline std::optional<int> WaitWithin(pid_t pid, std::chrono::milliseconds limit, bool untraced = false) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG | (untraced ? WUNTRACED : 0));
        if (done == pid) return status;
        if (done < 0) return std::nullopt;
        if (std::chrono::steady_clock::now() >= until) {
            if (!untraced) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// True once the program sleeps in poll (how every backend waits for a key)
// within `limit`; a fixed pause could end, on a loaded machine, before the
// program has even started.
inline bool WaitUntilAsleepInPoll(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
        std::string where;
        std::getline(wchan, where);
        if (where.find("poll") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// How many times the program has gone to sleep of its own accord so far
// (voluntary_ctxt_switches): a count of wake-ups that no timing can blur. -1
// when it cannot be read.
inline long VoluntarySwitches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    }
    return -1;
}

// The exit status, or 128 + the signal that ended the program.
inline int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace noctivor::testing
