// Times a terminal program's first frame as a terminal receives it: the
// program starts on a fresh pseudo-terminal of COLUMNS x ROWS, and of
// PIXEL_WIDTH x PIXEL_HEIGHT pixels when given (its controlling terminal, on
// standard input and output), everything it writes is read at
// once, and its first frame is the output up to the first pause of 200 ms.
// Then the program is stopped with SIGTERM.
// The device attributes query is answered as a terminal without graphics
// answers it, so a program that asks what the terminal can draw waits no
// longer than a real terminal makes it.
// Several programs are run in turn, so that all see the same machine; for
// each, prints the median milliseconds from start to the first frame's last
// byte, and the median bytes in that frame.
// Usage: pty_first_frame RUNS COLUMNS ROWS [PIXEL_WIDTH PIXEL_HEIGHT] PROGRAM [ARGS...] [-- PROGRAM [ARGS...]]...
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "pty_program.h"

namespace {

constexpr int kPauseMs = 200;

double NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool IsNumber(const char* text) { return *text != '\0' && std::strspn(text, "0123456789") == std::strlen(text); }

bool RunOnce(const winsize& size, char** argv, double& frameMs, double& frameBytes) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, const_cast<winsize*>(&size)) != 0) return false;
    const double start = NowMs();
    const pid_t child = bench::StartOnPty(master, slave, argv);
    if (child < 0) return false;
    bench::PtyReader reader(master);
    std::size_t bytes = 0;
    double last = start;
    bool open = true;
    while (open) {
        pollfd ready{master, POLLIN, 0};
        const int got = poll(&ready, 1, bytes == 0 ? 5000 : kPauseMs);
        if (got <= 0) break;  // the pause that ends the first frame
        const std::size_t before = bytes;
        open = reader.Drain(bytes);
        if (bytes > before) last = NowMs();
    }
    frameMs = last - start;
    frameBytes = static_cast<double>(bytes);
    kill(child, SIGTERM);
    std::size_t rest = 0;
    for (int wait = 0; wait < 500 && waitpid(child, nullptr, WNOHANG) == 0; ++wait) {
        reader.Drain(rest);  // the program gives the screen back as it ends
        usleep(10000);
    }
    close(master);
    return bytes > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: pty_first_frame RUNS COLUMNS ROWS [PIXEL_WIDTH PIXEL_HEIGHT] PROGRAM [ARGS...] "
                     "[-- PROGRAM [ARGS...]]...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(std::atoi(argv[2]));
    size.ws_row = static_cast<unsigned short>(std::atoi(argv[3]));
    int first = 4;
    if (argc > 6 && IsNumber(argv[4]) && IsNumber(argv[5])) {
        size.ws_xpixel = static_cast<unsigned short>(std::atoi(argv[4]));
        size.ws_ypixel = static_cast<unsigned short>(std::atoi(argv[5]));
        first = 6;
    }
    struct Program {
        std::vector<char*> argv;
        std::vector<double> times, sizes;
    };
    std::vector<Program> programs(1);
    for (int i = first; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            programs.emplace_back();
        } else {
            programs.back().argv.push_back(argv[i]);
        }
    }
    for (Program& program : programs) program.argv.push_back(nullptr);
    for (int run = 0; run <= runs; ++run) {
        for (Program& program : programs) {
            double ms = 0, bytes = 0;
            if (!RunOnce(size, program.argv.data(), ms, bytes)) {
                std::fprintf(stderr, "pty_first_frame: %s showed nothing\n", program.argv[0]);
                return 1;
            }
            if (run == 0) continue;  // the first run fills the page cache
            program.times.push_back(ms);
            program.sizes.push_back(bytes);
        }
    }
    for (const Program& program : programs) std::printf("%.3f %.0f\n", Median(program.times), Median(program.sizes));
    return 0;
}
