#include "backends/window/x11_window_name.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdint>

#include "shared/utf8_sequence.h"

namespace noctivor::backends::window {

std::string AsciiTitle(const std::string& utf8) {
    std::string ascii;
    for (std::size_t at = 0; at < utf8.size();) {
        std::uint32_t point = 0;
        const std::size_t length = Utf8SequenceAt(utf8, at, point);
        if (length == 1) {
            ascii += utf8[at];
        } else {
            ascii += point == 0x2013 || point == 0x2014 ? '-' : '?';
        }
        at += length == 0 ? 1 : length;
    }
    return ascii;
}

void NameX11Window(SDL_Window* window, const std::string& title) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    // SDL loads Xlib itself; it is used here only as SDL loaded it, so the
    // module needs no Xlib of its own where SDL runs on Wayland.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    const auto internAtom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(xlib, "XInternAtom"));
    const auto changeProperty =
        reinterpret_cast<int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int)>(
            dlsym(xlib, "XChangeProperty"));
    const auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(xlib, "XFlush"));
    if (internAtom != nullptr && changeProperty != nullptr && flush != nullptr) {
        Display* display = info.info.x11.display;
        const Window id = info.info.x11.window;
        const std::string ascii = AsciiTitle(title);
        changeProperty(display, id, internAtom(display, "_NET_WM_NAME", False),
                       internAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        changeProperty(display, id, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(ascii.data()), static_cast<int>(ascii.size()));
        flush(display);
    }
    dlclose(xlib);  // the reference RTLD_NOLOAD took; SDL keeps its own
}

}  // namespace noctivor::backends::window
