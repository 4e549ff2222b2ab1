#include "backends/window/x11_errors.h"

#include <dlfcn.h>

#include <cstdlib>

namespace noctivor::backends::window {
namespace {

// Xlib's types are not needed: only its handler setter is looked up.
using ErrorHandler = int (*)(void* display, void* event);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

int IgnoreXError(void* /*display*/, void* /*event*/) { return 0; }

}  // namespace

void KeepXErrorsFromEndingTheRun() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return;
    // The library SDL loads by the same name: one copy, one handler. Kept
    // loaded for the run, as SDL keeps it.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr) return;
    if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))) set(IgnoreXError);
}

}  // namespace noctivor::backends::window
