// An X error never ends a run: with SDL's video on a real X server (an Xvfb
// of the test's own), a request that fails (an event sent to a window that is
// gone, as SDL's wake-up of its event wait may be when the window was
// destroyed a moment before) is ignored, where Xlib's handler exited the
// process with status 1.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "backends/window/sdl_video.h"
#include "support/child_process.h"
#include "support/process_wait.h"

namespace noctivor::backends::window {
namespace {

// An Xvfb on a display number of its own for as long as it lives.
class OwnXServer {
public:
    OwnXServer() : display_(":" + std::to_string(90 + getpid() % 800)) {
        const std::string number = display_.substr(1);
        const std::string xvfb = "/usr/bin/Xvfb";
        if (access(xvfb.c_str(), X_OK) != 0) return;
        std::string arguments[] = {xvfb, display_, "-nolisten", "tcp", "-screen", "0", "640x480x24"};
        char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(), arguments[3].data(),
                        arguments[4].data(), arguments[5].data(), arguments[6].data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        const std::string socket = "/tmp/.X11-unix/X" + number;
        ready_ =
            pid_ > 0 && testing::WaitUntil([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(10));
    }
    ~OwnXServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;
    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

private:
    std::string display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// In the child: SDL's video started as a window run starts it, on the X
// server; an event sent over a connection of its own (as SDL's wake-ups are)
// to a window that does not exist; SDL_Quit; then the connection flushed and
// closed, which reports the error, as SDL_Quit's closing of its second
// connection reported it. "survived" when the child came back.
std::string SendToAWindowThatIsGone(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    void* second = nullptr;
    using Sync = int (*)(void*, int);
    using Close = int (*)(void*);
    Sync sync = nullptr;
    Close close = nullptr;
    {
        SdlVideo video;
        std::string problem;
        if (!video.Start("x11", problem)) return "no video: " + problem;
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (x11 == nullptr) return "libX11 is not loaded";
        using Open = void* (*)(const char*);
        using Send = int (*)(void*, unsigned long, int, long, void*);
        const auto open = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
        const auto send = reinterpret_cast<Send>(dlsym(x11, "XSendEvent"));
        sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
        close = reinterpret_cast<Close>(dlsym(x11, "XCloseDisplay"));
        if (open == nullptr || send == nullptr || sync == nullptr || close == nullptr) return "no Xlib functions";
        second = open(display.c_str());
        if (second == nullptr) return "no second connection";
        long event[24] = {33};  // a ClientMessage, as large as any XEvent
        send(second, 0x1fffff, 0, 0, event);
    }
    sync(second, 0);
    close(second);
    return "survived";
}

TEST(X11ErrorsTest, AnEventSentToAWindowThatIsGoneDoesNotEndTheRun) {
    OwnXServer server;
    if (!server.ready()) GTEST_SKIP() << "Xvfb is missing or did not start (scripts/setup.sh test)";
    const auto result =
        testing::RunInChild([] { return true; }, [&] { return SendToAWindowThatIsGone(server.display()); });
    ASSERT_TRUE(result.has_value()) << "the X error ended the process";
    EXPECT_EQ(*result, "survived");
}

}  // namespace
}  // namespace noctivor::backends::window
