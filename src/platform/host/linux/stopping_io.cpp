#include "platform/host/files/stopping_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/process/stop_signals.h"

namespace noctivor::platform::host::files {

ssize_t ReadUnlessStopped(int fd, void* buffer, std::size_t size) {
    for (;;) {
        process::StopSignals::EndRunIfPending();
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

ssize_t WriteUnlessStopped(int fd, const void* buffer, std::size_t size) {
    for (;;) {
        process::StopSignals::EndRunIfPending();
        const ssize_t n = write(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool AwaitInputUnlessStopped(int fd) {
    pollfd waits[2] = {{fd, POLLIN, 0}, {process::StopSignals::WakeDescriptor(), POLLIN, 0}};
    const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
    for (;;) {
        process::StopSignals::EndRunIfPending();
        const int ready = poll(waits, count, -1);
        process::StopSignals::EndRunIfPending();
        if (ready < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;  // asked again above
            return false;
        }
        if (waits[0].revents != 0) return true;
        if (waits[1].revents != 0) process::StopSignals::DrainWake();  // woken for nothing that ends a run
    }
}

}  // namespace noctivor::platform::host::files
