#include "platform/host/stopping_io.h"

#include <unistd.h>

#include <cerrno>

#include "platform/host/stop_signals.h"

namespace noctivor::platform::host {

ssize_t ReadUnlessStopped(int fd, void* buffer, std::size_t size) {
    for (;;) {
        StopSignals::EndRunIfPending();
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

ssize_t WriteUnlessStopped(int fd, const void* buffer, std::size_t size) {
    for (;;) {
        StopSignals::EndRunIfPending();
        const ssize_t n = write(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

}  // namespace noctivor::platform::host
