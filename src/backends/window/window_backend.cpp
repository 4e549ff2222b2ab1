#include "backends/window/window_backend.h"

#include <string>

#include "backends/window/sdl_video.h"
#include "backends/window/window_console.h"
#include "backends/window/window_events.h"
#include "backends/window/window_keyboard.h"
#include "backends/window/window_presenter.h"
#include "backends/window/window_screen.h"
#include "platform/display_choice.h"
#include "platform/unavailable_backend.h"

namespace noctivor::platform {
namespace {

using namespace window;

class WindowBackend : public Backend {
public:
    explicit WindowBackend(const BackendSettings& settings)
        : common_(settings),
          screen_(presenter_),
          events_(presenter_),
          keyboard_(screen_, events_),
          console_(screen_, events_),
          services_{screen_, keyboard_, common_.files, common_.clock, common_.random, console_} {}

    bool Start(const std::string& drivers, std::string& problem) { return video_.Start(drivers, problem); }
    Services& services() override { return services_; }

private:
    SdlVideo video_;  // first in, last out: the window closes before SDL stops
    CommonServices common_;
    WindowPresenter presenter_;
    WindowScreen screen_;
    WindowEvents events_;
    WindowKeyboard keyboard_;
    WindowConsole console_;
    Services services_;
};

}  // namespace

std::unique_ptr<Backend> TryStartWindowBackend(const BackendSettings& settings) {
    const bool forced = settings.environment.Get("NOCTIVOR_DISPLAY") == "window";
    const std::string drivers = WindowVideoDrivers(settings.environment);
    if (drivers.empty()) return forced ? MakeUnavailableBackend(settings) : nullptr;
    auto backend = std::make_unique<WindowBackend>(settings);
    std::string problem;
    if (backend->Start(drivers, problem)) return backend;
    if (!forced) return nullptr;
    return MakeUnavailableBackend(settings, problem);
}

}  // namespace noctivor::platform
