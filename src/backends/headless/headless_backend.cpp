#include "backends/headless/headless_backend.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "backends/headless/png_writer.h"
#include "backends/headless/stdin_keyboard.h"
#include "dos/stdout_console.h"
#include "pc/vga_screen.h"

namespace noctivor::platform {
namespace {

// Numbered pictures of the screen in a directory; nothing when no directory is set.
class Screenshots {
public:
    explicit Screenshots(std::string directory) : directory_(std::move(directory)) {}

    void Take(const VgaScreen& screen) {
        if (directory_.empty() || failed_) return;
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.png", ++count_);
        const std::string problem = WriteScreenPng(directory_ + name, screen);
        if (!problem.empty()) {
            // Pictures are a by-product; the run goes on, but say so once.
            std::fprintf(stderr, "noctivor: screenshots stopped: %s\n", problem.c_str());
            failed_ = true;
        }
    }

private:
    std::string directory_;
    int count_ = 0;
    bool failed_ = false;
};

class HeadlessScreen : public VgaScreen {
public:
    explicit HeadlessScreen(Screenshots& shots) : shots_(shots) {}
    void RestoreMode() override {
        if (inGraphicsMode()) shots_.Take(*this);  // the last picture, before the mode goes
        VgaScreen::RestoreMode();
    }

private:
    Screenshots& shots_;
};

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(const BackendSettings& settings)
        : common_(settings),
          shots_(settings.environment.Get("NOCTIVOR_SCREENSHOTS").value_or("")),
          screen_(shots_),
          keyboard_(STDIN_FILENO, [this] { shots_.Take(screen_); }),
          console_(settings.environment.stdinIsTerminal && settings.environment.stdoutIsTerminal),
          services_{screen_, keyboard_, common_.files, common_.clock, common_.random, console_} {}

    Services& services() override { return services_; }

private:
    CommonServices common_;
    Screenshots shots_;
    HeadlessScreen screen_;
    StdinKeyboard keyboard_;
    StdoutConsole console_;
    Services services_;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(const BackendSettings& settings) {
    return std::make_unique<HeadlessBackend>(settings);
}

}  // namespace noctivor::platform
