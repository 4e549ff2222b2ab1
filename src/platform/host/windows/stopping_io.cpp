#include "platform/host/files/stopping_io.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include "platform/host/process/stop_signals.h"
#include "platform/host/windows/stop_event.h"

namespace noctivor::platform::host::files {
namespace {

// Reads of a pipe or a console may wait for ever, and Windows (Wine too)
// cannot always cancel one: such a read is made by a thread of its own while
// the run waits for its result or a stop. One read at a time, of at most
// one buffer, into the thread's own buffer, so that a stop leaves nothing
// pointing into the run's. A stop leaves the thread waiting; the process's
// end takes it.
class WaitingReader {
public:
    static WaitingReader& Instance() {
        static WaitingReader* reader = new WaitingReader;  // never destroyed: its thread may still wait
        return *reader;
    }

    // As _read; -1 with errno EINTR when a stop came first.
    int Read(int fd, void* buffer, unsigned size) {
        if (busy_) {
            // The read a stop left waiting is still the thread's: wait for it.
            if (!WaitUnlessStopped()) return Interrupted();
            busy_ = false;
        }
        fd_ = fd;
        size_ = size < sizeof bytes_ ? size : sizeof bytes_;
        busy_ = true;
        SetEvent(request_);
        if (!WaitUnlessStopped()) return Interrupted();
        busy_ = false;
        if (result_ > 0) std::memcpy(buffer, bytes_, static_cast<std::size_t>(result_));
        errno = error_;
        return result_;
    }

private:
    WaitingReader()
        : request_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), done_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        std::thread([this] { Serve(); }).detach();
    }

    void Serve() {
        for (;;) {
            WaitForSingleObject(request_, INFINITE);
            result_ = _read(fd_, bytes_, size_);
            error_ = errno;
            SetEvent(done_);
        }
    }

    bool WaitUnlessStopped() {
        HANDLE waits[2] = {done_, static_cast<HANDLE>(StopEvent())};
        for (;;) {
            const DWORD count = waits[1] != nullptr ? 2 : 1;
            const DWORD woken = WaitForMultipleObjects(count, waits, FALSE, INFINITE);
            if (woken == WAIT_OBJECT_0) return true;
            if (process::StopSignals::Pending()) return false;
            process::StopSignals::DrainWake();  // woken for nothing that ends a run
        }
    }

    static int Interrupted() {
        errno = EINTR;
        return -1;
    }

    HANDLE request_;
    HANDLE done_;
    int fd_ = -1;
    unsigned size_ = 0;
    int result_ = 0;
    int error_ = 0;
    bool busy_ = false;
    char bytes_[4096];
};

bool MayWaitForEver(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK;
}

}  // namespace

ssize_t ReadUnlessStopped(int fd, void* buffer, std::size_t size) {
    const unsigned chunk = static_cast<unsigned>(size > INT_MAX ? INT_MAX : size);
    for (;;) {
        process::StopSignals::EndRunIfPending();
        const int n = MayWaitForEver(fd) ? WaitingReader::Instance().Read(fd, buffer, chunk) : _read(fd, buffer, chunk);
        process::StopSignals::EndRunIfPending();
        if (n >= 0 || errno != EINTR) return n;
    }
}

ssize_t WriteUnlessStopped(int fd, const void* buffer, std::size_t size) {
    for (;;) {
        process::StopSignals::EndRunIfPending();
        const int n = _write(fd, buffer, static_cast<unsigned>(size > INT_MAX ? INT_MAX : size));
        if (n >= 0 || errno != EINTR) return n;
    }
}

// The read that follows is the wait, and a stop ends it.
bool AwaitInputUnlessStopped(int) {
    process::StopSignals::EndRunIfPending();
    return true;
}

}  // namespace noctivor::platform::host::files
