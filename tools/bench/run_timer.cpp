// Times whole runs of programs, interleaved so that every program sees the
// same machine: each round starts each command once, standard input from a
// file, output discarded. Prints per command the median wall time from start
// to exit and the median peak resident memory (the kernel's ru_maxrss).
// Usage: run_timer RUNS INPUT [NAME=VALUE...] CMD [ARGS...] [-- [NAME=VALUE...] CMD [ARGS...]]...
//   INPUT is the file every run reads as standard input (- for /dev/null);
//   NAME=VALUE before a command is added to that command's environment only.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::size_t CountOf(char** list) {
    std::size_t count = 0;
    while (list[count] != nullptr) ++count;
    return count;
}

struct Command {
    std::vector<char*> environment;  // the command's own settings first, so that they win
    std::vector<char*> argv;
    std::vector<double> milliseconds;
    std::vector<double> peakKib;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool RunOnce(Command& command, const char* input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = Now();
    pid_t child = 0;
    const int failed =
        posix_spawn(&child, command.argv[0], &actions, nullptr, command.argv.data(), command.environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        std::fprintf(stderr, "run_timer: cannot start %s: %s\n", command.argv[0], std::strerror(failed));
        return false;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    command.milliseconds.push_back(Now() - start);
    command.peakKib.push_back(static_cast<double>(usage.ru_maxrss));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: run_timer RUNS INPUT CMD [ARGS...] [-- CMD [ARGS...]]...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const char* input = std::strcmp(argv[2], "-") == 0 ? "/dev/null" : argv[2];
    std::vector<Command> commands(1);
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            commands.emplace_back();
            continue;
        }
        Command& command = commands.back();
        if (command.argv.empty() && std::strchr(argv[i], '=') != nullptr) {
            command.environment.push_back(argv[i]);
        } else {
            command.argv.push_back(argv[i]);
        }
    }
    for (Command& command : commands) {
        command.argv.push_back(nullptr);
        command.environment.insert(command.environment.end(), environ, environ + CountOf(environ));
        command.environment.push_back(nullptr);
    }
    for (Command& command : commands) {  // a first run of each, not counted, fills the page cache
        if (!RunOnce(command, input)) return 1;
        command.milliseconds.clear();
        command.peakKib.clear();
    }
    for (int round = 0; round < runs; ++round) {
        for (Command& command : commands) {
            if (!RunOnce(command, input)) return 1;
        }
    }
    for (const Command& command : commands) {
        std::printf("%.3f %.0f\n", Median(command.milliseconds), Median(command.peakKib));
    }
    return 0;
}
