// Counts the bytes a terminal program writes for each of its frames: the
// program starts on a fresh pseudo-terminal of COLUMNS x ROWS cells and
// PIXEL_WIDTH x PIXEL_HEIGHT pixels (its controlling terminal, on standard
// input and output); its first frame is the output up to the first pause of
// 300 ms, and each KEYS argument is then typed and the output up to the next
// pause counted. A program that ends by itself (chafa) ends its last frame.
// The device attributes query is answered as a terminal without graphics
// answers it, so a program that asks waits no longer than a terminal makes it.
// Prints the bytes of each frame, one line each. Then the program is stopped
// with SIGTERM.
// Usage: pty_frames COLUMNS ROWS PIXEL_WIDTH PIXEL_HEIGHT [KEYS...] -- PROGRAM [ARGS...]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pty_program.h"

namespace {

constexpr int kPauseMs = 300;

struct Terminal {
    explicit Terminal(int fd) : master(fd), reader(fd) {}

    int master;
    bool open = true;
    bench::PtyReader reader;

    // Reads what is there, answering the device attributes; the bytes read.
    std::size_t Drain() {
        std::size_t bytes = 0;
        open = reader.Drain(bytes);
        return bytes;
    }

    // The bytes up to the next pause (or the program's end).
    std::size_t Frame(int firstWaitMs) {
        std::size_t bytes = 0;
        while (open) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, bytes == 0 ? firstWaitMs : kPauseMs) <= 0) break;
            bytes += Drain();
        }
        return bytes;
    }
};

}  // namespace

int main(int argc, char** argv) {
    int separator = 5;
    while (separator < argc && std::strcmp(argv[separator], "--") != 0) ++separator;
    if (separator + 1 >= argc) {
        std::fprintf(stderr,
                     "usage: pty_frames COLUMNS ROWS PIXEL_WIDTH PIXEL_HEIGHT [KEYS...] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    winsize size{};
    size.ws_col = static_cast<unsigned short>(std::atoi(argv[1]));
    size.ws_row = static_cast<unsigned short>(std::atoi(argv[2]));
    size.ws_xpixel = static_cast<unsigned short>(std::atoi(argv[3]));
    size.ws_ypixel = static_cast<unsigned short>(std::atoi(argv[4]));
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return 1;
    const pid_t child = bench::StartOnPty(master, slave, &argv[separator + 1]);
    if (child < 0) return 1;
    Terminal terminal(master);
    std::vector<std::size_t> frames{terminal.Frame(5000)};
    for (int key = 5; key < separator && terminal.open; ++key) {
        if (write(master, argv[key], std::strlen(argv[key])) < 0) break;
        frames.push_back(terminal.Frame(2000));
    }
    kill(child, SIGTERM);
    for (int wait = 0; wait < 500 && waitpid(child, nullptr, WNOHANG) == 0; ++wait) {
        terminal.Drain();  // the program gives the screen back as it ends
        usleep(10000);
    }
    close(master);
    for (const std::size_t bytes : frames) std::printf("%zu\n", bytes);
    return frames.front() > 0 ? 0 : 1;
}
