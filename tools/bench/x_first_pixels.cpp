// Usage: x_first_pixels TITLE PROGRAM [ARGS...]
// Starts PROGRAM and prints the milliseconds until a top-level window whose
// title begins with TITLE shows a picture at the X server: its middle row
// read back holds more than one colour (a new window is one colour, its
// background). For programs that cannot be probed from inside, such as a
// Windows program under Wine, whose X window is the client area when no
// window manager runs. PROGRAM is ended once its picture is seen.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace {

// A window that goes away between the look and the read is no fault.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

std::string WindowTitle(Display* display, Window window) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) != 0 && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// The first viewable child of the root whose title begins with prefix.
Window FindWindow(Display* display, const std::string& prefix) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        if (WindowTitle(display, children[i]).rfind(prefix, 0) == 0) found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

bool ShowsPicture(Display* display, Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width < 2) return false;
    XImage* row = XGetImage(display, window, 0, attributes.height / 2, static_cast<unsigned>(attributes.width), 1,
                            AllPlanes, ZPixmap);
    if (row == nullptr) return false;
    std::set<unsigned long> colours;
    for (int x = 0; x < attributes.width && colours.size() < 2; ++x) colours.insert(XGetPixel(row, x, 0));
    XDestroyImage(row);
    return colours.size() > 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: x_first_pixels TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x_first_pixels: no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXError);
    const std::string prefix = argv[1];
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    double elapsed = -1;
    int status = 0;
    while (elapsed < 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        if (waitpid(child, &status, WNOHANG) == child) break;
        const Window window = FindWindow(display, prefix);
        if (window != 0 && ShowsPicture(display, window)) {
            elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    XCloseDisplay(display);
    if (elapsed < 0) {
        std::fprintf(stderr, "x_first_pixels: %s showed no window titled %s... with a picture\n", argv[2], argv[1]);
        return 1;
    }
    std::printf("%.2f\n", elapsed);
    return 0;
}
