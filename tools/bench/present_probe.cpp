// Loaded with LD_PRELOAD into an SDL2 program under measurement (noctivor or
// the bare reference program alike): every way of putting a frame on the
// screen (SDL_RenderPresent, SDL_UpdateWindowSurface, SDL_UpdateWindowSurfaceRects)
// is followed by a round trip to the X server, so a frame counts once its
// pixels are there. Times are CLOCK_MONOTONIC nanoseconds, written as lines to
// the descriptor named by PRESENT_PROBE_FD.
//   PRESENT_PROBE_MODE=first (default): the first frame's time, then the
//     process ends.
//   PRESENT_PROBE_MODE=repaint: for each key press handed to the program, the
//     nanoseconds from handing it out to the next frame at the server.
// SDL itself is looked up among the libraries already loaded, so this works
// however the program reached SDL (linked, or through a module loaded later).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "x_round_trip.h"

namespace {

long long Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

template <typename Function>
Function Real(const char* name) {
    return bench::LoadedSymbol<Function>("libSDL2-2.0.so.0", name);
}

void Report(long long value) {
    const char* fd = std::getenv("PRESENT_PROBE_FD");
    if (fd == nullptr) return;
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%lld\n", value);
    [[maybe_unused]] const ssize_t ignored = write(std::atoi(fd), line, static_cast<size_t>(length));
}

bool RepaintMode() {
    static const bool repaint = [] {
        const char* mode = std::getenv("PRESENT_PROBE_MODE");
        return mode != nullptr && std::strcmp(mode, "repaint") == 0;
    }();
    return repaint;
}

long long keyHandedOut = 0;  // the last key press given to the program and not yet shown

void Presented(SDL_Window* window) {
    bench::WaitForXServer(window);
    const long long now = Now();
    if (!RepaintMode()) {
        Report(now);
        _exit(0);
    }
    if (keyHandedOut != 0) {
        Report(now - keyHandedOut);
        keyHandedOut = 0;
    }
}

int Seen(int got, const SDL_Event* event) {
    if (got == 1 && event != nullptr && event->type == SDL_KEYDOWN && RepaintMode()) keyHandedOut = Now();
    return got;
}

}  // namespace

extern "C" {

void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const auto real = Real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    static const auto windowOf = Real<SDL_Window* (*)(SDL_Renderer*)>("SDL_RenderGetWindow");
    real(renderer);
    Presented(windowOf(renderer));
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static const auto real = Real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    const int result = real(window);
    Presented(window);
    return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static const auto real = Real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const int result = real(window, rects, count);
    Presented(window);
    return result;
}

int SDL_PollEvent(SDL_Event* event) {
    static const auto real = Real<int (*)(SDL_Event*)>("SDL_PollEvent");
    return Seen(real(event), event);
}

int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
    static const auto real = Real<int (*)(SDL_Event*, int)>("SDL_WaitEventTimeout");
    return Seen(real(event, timeout), event);
}

int SDL_WaitEvent(SDL_Event* event) {
    static const auto real = Real<int (*)(SDL_Event*)>("SDL_WaitEvent");
    return Seen(real(event), event);
}
}
