// Loaded with LD_PRELOAD into a program under measurement: when SDL_RenderPresent
// first returns, writes CLOCK_MONOTONIC in nanoseconds to the descriptor named
// by PRESENT_PROBE_FD and ends the process. Works on any SDL2 program alike,
// so noctivor and the bare reference program are timed the same way.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" {
struct SDL_Renderer;

void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    real(renderer);
    const char* fd = std::getenv("PRESENT_PROBE_FD");
    if (fd == nullptr) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%lld\n",
                                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    [[maybe_unused]] const ssize_t ignored = write(std::atoi(fd), line, static_cast<size_t>(length));
    _exit(0);
}
}
