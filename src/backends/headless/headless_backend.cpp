#include "backends/headless/headless_backend.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "backends/headless/stdin_keyboard.h"
#include "platform/dos/console_clock_random.h"
#include "platform/pc/vga_screen.h"

namespace noctivor::backends {
namespace {

// Numbered pictures of the screen in a directory; nothing when no directory is
// set. The writer is loaded at the first picture, so a run without pictures
// never maps libpng.
class Screenshots {
public:
    Screenshots(std::string directory, ScreenPngWriterLoader loadWriter)
        : directory_(std::move(directory)), loadWriter_(loadWriter) {}

    void Take(const platform::pc::VgaScreen& screen) {
        if (directory_.empty() || failed_) return;
        std::string problem;
        if (write_ == nullptr) write_ = loadWriter_(problem);
        if (write_ != nullptr) {
            char name[32];
            std::snprintf(name, sizeof name, "/%04d.png", ++count_);
            write_((directory_ + name).c_str(), screen, problem);
        }
        // Pictures are a by-product: the run goes on without them, and the
        // note after it says why they stopped.
        problem_ = problem;
        failed_ = !problem_.empty();
    }
    const std::string& problem() const { return problem_; }

private:
    std::string directory_;
    ScreenPngWriterLoader loadWriter_;
    headless::ScreenPngWriter write_ = nullptr;
    std::string problem_;
    int count_ = 0;
    bool failed_ = false;
};

class HeadlessScreen : public platform::pc::VgaScreen {
public:
    HeadlessScreen(Screenshots& shots, Pixels pixels) : VgaScreen(pixels), shots_(shots) {}
    void RestoreMode() override {
        if (inGraphicsMode()) shots_.Take(*this);  // the last picture, before the mode goes
        platform::pc::VgaScreen::RestoreMode();
    }

private:
    Screenshots& shots_;
};

class HeadlessBackend : public app::Backend {
public:
    HeadlessBackend(const app::settings::DriveSettings& drive, const app::settings::HeadlessSettings& settings,
                    bool consoleIsTerminal, ScreenPngWriterLoader loadWriter)
        : common_(drive),
          shots_(settings.screenshotsFolder, loadWriter),
          // Pixels only for the screenshots: without them nothing would read one.
          screen_(shots_, settings.screenshotsFolder.empty() ? platform::pc::VgaScreen::Pixels::kNotKept
                                                             : platform::pc::VgaScreen::Pixels::kKept),
          keyboard_(STDIN_FILENO, [this] { shots_.Take(screen_); }),
          console_(consoleIsTerminal),
          services_{screen_, keyboard_, common_.files, common_.clock, common_.random, console_} {}

    platform::services::Services& services() override { return services_; }
    std::vector<app::BackendNotice> Notices() const override {
        if (shots_.problem().empty()) return {};
        return {{app::BackendNotice::Kind::kScreenshotsStopped, shots_.problem()}};
    }

private:
    app::settings::CommonServices common_;
    Screenshots shots_;
    HeadlessScreen screen_;
    headless::StdinKeyboard keyboard_;
    platform::dos::StdoutConsole console_;
    platform::services::Services services_;
};

}  // namespace

std::unique_ptr<app::Backend> MakeHeadlessBackend(const app::settings::DriveSettings& drive,
                                                  const app::settings::HeadlessSettings& settings,
                                                  bool consoleIsTerminal, ScreenPngWriterLoader loadWriter) {
    return std::make_unique<HeadlessBackend>(drive, settings, consoleIsTerminal, loadWriter);
}

}  // namespace noctivor::backends
