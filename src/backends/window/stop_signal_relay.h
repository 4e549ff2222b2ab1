// Stop signals carried into SDL's event queue. The window waits for a key in
// SDL_WaitEvent, which watches the display connection alone, and a signal
// handler may not call SDL; so a thread of its own sleeps on the stop signals'
// wake descriptor and posts an event when it turns readable, SDL_PushEvent
// being safe from any thread. The wait then ends at once and the run ends.
#pragma once

#include <thread>

namespace noctivor::backends::window {

class StopSignalRelay {
public:
    // Starts the thread; SDL's event queue must be running. Without a wake
    // descriptor or a thread, `running()` is false.
    StopSignalRelay();
    // Ends the thread and waits for it.
    ~StopSignalRelay();
    StopSignalRelay(const StopSignalRelay&) = delete;
    StopSignalRelay& operator=(const StopSignalRelay&) = delete;

    bool running() const { return thread_.joinable(); }
    // The type of the event posted; it carries nothing but the wake-up.
    static unsigned EventType();

private:
    void Watch();

#ifdef _WIN32
    void* quit_ = nullptr;  // an event (a HANDLE) that ends the thread's wait
#else
    int quit_[2] = {-1, -1};  // a pipe whose write end ends the thread's wait
#endif
    std::thread thread_;
};

}  // namespace noctivor::backends::window
