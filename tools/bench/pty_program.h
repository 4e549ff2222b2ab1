// What the two pseudo-terminal tools share: a program started with the slave
// side as its controlling terminal (standard input and output, standard error
// on /dev/null), and the master side read as a terminal would, answering the
// device attributes query as a terminal without graphics does, so that a
// program that asks waits no longer than a terminal makes it.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace bench {

// Starts argv[0] (looked up in PATH) on the pseudo-terminal; the parent keeps
// the master side alone, non-blocking. The child's pid, or -1.
inline pid_t StartOnPty(int master, int slave, char** argv) {
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(master);
        execvp(argv[0], argv);
        _exit(127);
    }
    close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return child;
}

class PtyReader {
public:
    explicit PtyReader(int master) : master_(master) {}

    // Reads what is there, answering the device attributes; adds the bytes
    // read to `bytes`. False once the program side is gone.
    bool Drain(std::size_t& bytes) {
        static constexpr char kQuery[] = "\x1b[c";
        static constexpr char kAnswer[] = "\x1b[?62;22c";
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) return n < 0 && errno == EAGAIN;
            bytes += static_cast<std::size_t>(n);
            tail_.append(buffer, static_cast<std::size_t>(n));
            if (tail_.find(kQuery) != std::string::npos) {
                if (write(master_, kAnswer, sizeof kAnswer - 1) < 0) return false;
                tail_.clear();
            }
            if (tail_.size() > 8) tail_.erase(0, tail_.size() - 8);
        }
    }

private:
    int master_;
    std::string tail_;  // the last bytes read, where a query may start
};

}  // namespace bench
