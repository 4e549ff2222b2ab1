#include "backends/terminal/windows/console_backend.h"

#include "backends/terminal/cells/colour_mode.h"
#include "backends/terminal/windows/console_device.h"
#include "backends/terminal/windows/console_keyboard.h"
#include "backends/terminal/windows/console_report.h"
#include "backends/terminal/windows/console_screen.h"

namespace noctivor::backends::terminal::windows {
namespace {

class ConsoleBackend : public app::Backend {
public:
    // Windows consoles take 24-bit colours as a terminal whose entry says RGB
    // (conhost since Windows 10, Windows Terminal; Wine hands them to its
    // terminal); NOCTIVOR_TERMINAL_COLOURS may still say 256.
    ConsoleBackend(const app::settings::DriveSettings& drive, const app::settings::TerminalSettings& settings,
                   std::unique_ptr<ConsoleDevice> device)
        : common_(drive),
          device_(std::move(device)),
          screen_(*device_, cells::ChooseColourMode(settings, /*terminfoHasRgb=*/true)),
          keyboard_(*device_, screen_),
          report_(screen_, keyboard_),
          services_{screen_, keyboard_, common_.files, common_.clock, common_.random, report_} {}

    platform::services::Services& services() override { return services_; }

private:
    app::settings::CommonServices common_;
    std::unique_ptr<ConsoleDevice> device_;  // outlives the screen, which gives it back
    ConsoleScreen screen_;
    ConsoleKeyboard keyboard_;
    ConsoleReport report_;
    platform::services::Services services_;
};

}  // namespace

std::unique_ptr<app::Backend> TryStartConsoleBackend(const app::settings::DriveSettings& drive,
                                                     const app::settings::TerminalSettings& settings,
                                                     app::StartProblem& problem) {
    auto device = ConsoleDevice::Open(settings.standardStreamsAreTerminal, settings.named);
    if (!device) {
        problem.reason = settings.named ? "there is no console on standard input and output, and none attached"
                                        : "standard input and output are not a console";
        return nullptr;
    }
    device->ShowTitle(settings.title);
    return std::make_unique<ConsoleBackend>(drive, settings, std::move(device));
}

}  // namespace noctivor::backends::terminal::windows
