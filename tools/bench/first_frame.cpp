// Usage: first_frame PROBE.so PROGRAM [ARGS...]
// Prints the milliseconds from starting PROGRAM to its first frame, as the
// probe (present_probe.cpp) reports it: once the pixels are at the X server.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: first_frame PROBE.so PROGRAM [ARGS...]\n");
        return 2;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return 2;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        setenv("PRESENT_PROBE_FD", std::to_string(pipeFds[1]).c_str(), 1);
        setenv("LD_PRELOAD", argv[1], 1);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    close(pipeFds[1]);
    char line[32] = {};
    const ssize_t got = read(pipeFds[0], line, sizeof line - 1);
    int status = 0;
    waitpid(child, &status, 0);
    if (got <= 0) {
        std::fprintf(stderr, "first_frame: %s ended without presenting a frame\n", argv[2]);
        return 1;
    }
    const long long presented = std::atoll(line);
    const long long started = static_cast<long long>(start.tv_sec) * 1000000000LL + start.tv_nsec;
    std::printf("%.2f\n", static_cast<double>(presented - started) / 1e6);
    return 0;
}
