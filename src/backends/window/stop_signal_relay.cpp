#include "backends/window/stop_signal_relay.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/host/process/stop_signals.h"

namespace noctivor::backends::window {
namespace {

void PostWakeUp() {
    SDL_Event event{};
    event.type = StopSignalRelay::EventType();
    SDL_PushEvent(&event);
}

// Waits until `fd` is readable; false when the wait itself fails.
bool AwaitReadable(int fd) {
    pollfd wait{fd, POLLIN, 0};
    for (;;) {
        if (poll(&wait, 1, -1) > 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

unsigned StopSignalRelay::EventType() { return SDL_USEREVENT; }

StopSignalRelay::StopSignalRelay() {
    if (platform::host::process::StopSignals::WakeDescriptor() < 0) return;
    if (pipe2(quit_, O_CLOEXEC) != 0) {
        quit_[0] = quit_[1] = -1;
        return;
    }
    // Every signal blocked in the thread: the handlers keep running on the
    // run's own thread, whose blocking calls they are meant to interrupt.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        thread_ = std::thread(&StopSignalRelay::Watch, this);
    } catch (const std::system_error&) {
        // No thread: the window still works, only a stop signal waits for the next event.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

StopSignalRelay::~StopSignalRelay() {
    if (thread_.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = write(quit_[1], &byte, 1);
        thread_.join();
    }
    for (int fd : quit_) {
        if (fd >= 0) close(fd);
    }
}

void StopSignalRelay::Watch() {
    using platform::host::process::StopSignals;
    for (;;) {
        pollfd waits[2] = {{StopSignals::WakeDescriptor(), POLLIN, 0}, {quit_[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waits[1].revents != 0) return;
        if (waits[0].revents == 0) continue;
        PostWakeUp();
        if (StopSignals::Pending()) {
            // The descriptor stays readable until the run has ended.
            AwaitReadable(quit_[0]);
            return;
        }
        StopSignals::DrainWake();  // a wake-up for nothing that ends the run
    }
}

}  // namespace noctivor::backends::window
