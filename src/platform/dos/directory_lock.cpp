#include "platform/dos/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/host/stop_signals.h"

namespace noctivor::platform::dos {

int DirectoryLock::Open(const std::string& directory) {
    directory_ = UniqueDescriptor(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    locked_ = false;
    return directory_.valid() ? 0 : errno;
}

int DirectoryLock::Lock() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    for (;;) {
        host::StopSignals::EndRunIfPending();
        if (flock(directory_.get(), LOCK_EX | LOCK_NB) == 0) {
            locked_ = true;
            return 0;
        }
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) return error;
        if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void DirectoryLock::Unlock() {
    if (locked_) flock(directory_.get(), LOCK_UN);
    locked_ = false;
}

}  // namespace noctivor::platform::dos
