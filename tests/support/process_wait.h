// Waiting for a started program with a bound, so that a run that hangs fails
// its test instead of hanging it.
#pragma once

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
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

// Waits, with a bound, until `ready` holds, looking every 2 ms: true when it
// did. A wait on what the test needs to be so, never a fixed pause, which on
// a loaded machine can end before the program has even started.
inline bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The first line of a file of /proc, empty when it cannot be read.
inline std::string ProcLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The scheduling state of `task` (a /proc/PID or /proc/PID/task/TID folder):
// 'R' running, 'S' asleep, 'Z' ended ..., or 0 when it is gone.
inline char TaskState(const std::string& task) {
    const std::string stat = ProcLine(task + "/stat");
    const auto name = stat.rfind(')');  // the name may hold blanks and brackets
    return name == std::string::npos || name + 2 >= stat.size() ? '\0' : stat[name + 2];
}

// True when a signal has been sent to `task` and not handled yet: it will wake.
inline bool SignalPending(const std::string& task) {
    std::ifstream status(task + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            if (line.find_first_not_of("0", line.find_first_not_of(" \t", 7)) != std::string::npos) return true;
        }
    }
    return false;
}

// True once `task` sleeps in a kernel function whose name holds `where`
// ("poll", "pipe_read" ...), with no signal pending that would wake it at
// once; false when `limit` passes or the task ends first. Where the kernel
// hides the function ("0": a program that made itself non-dumpable, watched
// by a user without the right to trace it), any sleep counts.
inline bool WaitUntilAsleepIn(const std::string& task, std::string_view where, std::chrono::milliseconds limit) {
    bool ended = false;
    const bool asleep = WaitUntil(
        [&] {
            const char state = TaskState(task);
            ended = state == '\0' || state == 'Z' || state == 'X';
            if (ended || state != 'S' || SignalPending(task)) return ended;
            const std::string function = ProcLine(task + "/wchan");
            return function == "0" || function.find(where) != std::string::npos;
        },
        limit);
    return asleep && !ended;
}

// How far the program has read or written the file `path` through the first
// of its descriptors open on it; nothing when it has none open, or when its
// descriptors are hidden from this user (see DescriptorsVisible).
inline std::optional<long long> OffsetInFile(pid_t pid, const std::filesystem::path& path) {
    const std::string process = "/proc/" + std::to_string(pid);
    std::error_code error;
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, error);
    for (const auto& entry : std::filesystem::directory_iterator(process + "/fd", error)) {
        if (std::filesystem::read_symlink(entry.path(), error) != wanted || error) continue;
        std::ifstream info(process + "/fdinfo/" + entry.path().filename().string());
        std::string field;
        long long position = 0;
        if (info >> field >> position && field == "pos:") return position;
    }
    return std::nullopt;
}

// False when this user may not look at the program's descriptors: a program
// that made itself non-dumpable, watched by a user without the right to trace it.
inline bool DescriptorsVisible(pid_t pid) {
    std::error_code error;
    std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
    return !error;
}

// True once the program sleeps in poll (how every backend waits for a key)
// within `limit`; a fixed pause could end, on a loaded machine, before the
// program has even started.
inline bool WaitUntilAsleepInPoll(pid_t pid, std::chrono::milliseconds limit) {
    return WaitUntilAsleepIn("/proc/" + std::to_string(pid), "poll", limit);
}

// True once the program sleeps in a poll without a timeout, a wait that only
// input or a signal ends (the wait for a key, not a pause that runs out). On
// a system whose calls cannot be read, as WaitUntilAsleepInPoll.
inline bool WaitUntilWaitingWithoutTimeout(pid_t pid, std::chrono::milliseconds limit) {
    const std::string task = "/proc/" + std::to_string(pid);
    // The call and its arguments: "NUMBER FDS COUNT TIMEOUT ..." while in a call.
    const auto withoutTimeout = [&] {
        std::istringstream call(ProcLine(task + "/syscall"));
        long number = -1;
        std::string fds, count, timeout;
        if (!(call >> number >> fds >> count >> timeout)) return false;
        const unsigned long long value = std::stoull(timeout, nullptr, 16);
#ifdef SYS_poll
        if (number == SYS_poll) return static_cast<int>(value) < 0;
#endif
        return number == SYS_ppoll && value == 0;  // no timespec given
    };
    if (ProcLine(task + "/syscall").empty()) return WaitUntilAsleepInPoll(pid, limit);
    const auto until = std::chrono::steady_clock::now() + limit;
    while (WaitUntilAsleepInPoll(
        pid, std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()))) {
        if (withoutTimeout()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
