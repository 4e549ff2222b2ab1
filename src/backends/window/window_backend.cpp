#include "backends/window/window_backend.h"

#include <optional>
#include <string>

#include "backends/window/desktop/file_chooser.h"
#include "backends/window/sdl_video.h"
#include "backends/window/stop_signal_relay.h"
#include "backends/window/window_console.h"
#include "backends/window/window_events.h"
#include "backends/window/window_keyboard.h"
#include "backends/window/window_presenter.h"
#include "backends/window/window_screen.h"

namespace noctivor::backends {
namespace {

using namespace window;

class WindowBackend : public app::Backend {
public:
    WindowBackend(const app::settings::DriveSettings& drive, const app::settings::WindowSettings& settings)
        : chooser_(settings.chooser),
          common_(drive),
          presenter_(settings.title),
          screen_(presenter_),
          events_(presenter_),
          keyboard_(screen_, events_),
          console_(screen_, events_),
          services_{screen_, keyboard_, common_.files, common_.clock, common_.random, console_} {}

    bool Start(const std::string& drivers, std::string& problem) {
        if (!video_.Start(drivers, problem)) return false;
        relay_.emplace();
        return true;
    }
    platform::services::Services& services() override { return services_; }
    bool ShowsWindow() const override { return true; }
    app::settings::FileAnswer AskForPasswordFile(const std::string& folder) override {
        return desktop::AskForPasswordFile(chooser_, folder);
    }

private:
    window::SdlVideo video_;                        // first in, last out: the window closes before SDL stops
    std::optional<window::StopSignalRelay> relay_;  // posts into SDL's queue: gone before SDL
    app::settings::FileChooserSettings chooser_;
    app::settings::CommonServices common_;
    window::WindowPresenter presenter_;
    window::WindowScreen screen_;
    window::WindowEvents events_;
    window::WindowKeyboard keyboard_;
    window::WindowConsole console_;
    platform::services::Services services_;
};

}  // namespace

std::unique_ptr<app::Backend> TryStartWindowBackend(const app::settings::DriveSettings& drive,
                                                    const app::settings::WindowSettings& settings,
                                                    app::StartProblem& problem) {
    if (settings.videoDrivers.empty()) return nullptr;
    auto backend = std::make_unique<WindowBackend>(drive, settings);
    if (backend->Start(settings.videoDrivers, problem.detail)) return backend;
    return nullptr;
}

}  // namespace noctivor::backends
