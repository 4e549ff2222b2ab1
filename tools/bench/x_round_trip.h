// Waits until the X server has handled everything a window's connection sent
// before: reads one pixel of the window back (XGetImage is a round trip, and
// the server handles a connection's requests in order), so the time taken
// afterwards is when the pixels have reached the server, not when SDL
// returned. libX11 and SDL are found among the libraries already loaded, so
// neither is linked into, or loaded early by, the program being measured.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace bench {

template <typename Function>
Function LoadedSymbol(const char* library, const char* name) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    return handle != nullptr ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
}

// False when the window is not an X11 one (nothing could be waited for).
inline bool WaitForXServer(SDL_Window* window) {
    using GetWmInfo = SDL_bool (*)(SDL_Window*, SDL_SysWMinfo*);
    using GetVersion = void (*)(SDL_version*);
    using GetImage = void* (*)(Display*, unsigned long, int, int, unsigned, unsigned, unsigned long, int);
    using DestroyImage = int (*)(void*);
    static const auto getWmInfo = LoadedSymbol<GetWmInfo>("libSDL2-2.0.so.0", "SDL_GetWindowWMInfo");
    static const auto getVersion = LoadedSymbol<GetVersion>("libSDL2-2.0.so.0", "SDL_GetVersion");
    static const auto getImage = LoadedSymbol<GetImage>("libX11.so.6", "XGetImage");
    static const auto destroyImage = LoadedSymbol<DestroyImage>("libX11.so.6", "XDestroyImage");
    if (window == nullptr || getWmInfo == nullptr || getVersion == nullptr || getImage == nullptr) return false;
    SDL_SysWMinfo info;
    getVersion(&info.version);
    if (!getWmInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    constexpr int kZPixmap = 2;
    void* image = getImage(info.info.x11.display, info.info.x11.window, 0, 0, 1, 1, ~0UL, kZPixmap);
    if (image == nullptr) return false;
    if (destroyImage != nullptr) {
        destroyImage(image);
    }
    return true;
}

}  // namespace bench
