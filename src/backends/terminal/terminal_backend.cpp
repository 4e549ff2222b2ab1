#include "backends/terminal/terminal_backend.h"

#include "backends/terminal/colour_mode.h"
#include "backends/terminal/graphics_mode.h"
#include "backends/terminal/key_decoder.h"
#include "backends/terminal/terminal_console.h"
#include "backends/terminal/terminal_device.h"
#include "backends/terminal/terminal_keyboard.h"
#include "backends/terminal/terminal_screen.h"
#include "backends/terminal/terminfo_flag.h"

namespace noctivor::backends {
namespace {

using namespace terminal;

terminal::ColourChoice ColoursFor(const app::Environment& environment) {
    const std::string term = environment.Get("TERM").value_or("");
    return terminal::ChooseColourMode(environment, terminal::TerminfoHasFlag(environment, term, "RGB"));
}

// Either refused setting ends the run; the first one is named.
std::string FirstProblem(const std::string& first, const std::string& second) { return first.empty() ? second : first; }

class TerminalBackend : public app::Backend {
public:
    TerminalBackend(const app::BackendSettings& settings, std::unique_ptr<terminal::TerminalDevice> device,
                    terminal::ColourChoice colours, terminal::GraphicsSetting graphics)
        : common_(settings),
          device_(std::move(device)),
          decoder_(settings.environment.Get("TERM").value_or("")),
          screen_(*device_, colours.mode, graphics, terminal::InsideMultiplexer(settings.environment),
                  FirstProblem(colours.problem, graphics.problem)),
          keyboard_(*device_, screen_, decoder_),
          console_(screen_, keyboard_),
          services_{screen_, keyboard_, common_.files, common_.clock, common_.random, console_} {}

    platform::services::Services& services() override { return services_; }

private:
    app::CommonServices common_;
    std::unique_ptr<terminal::TerminalDevice> device_;  // outlives the screen, which gives it back
    terminal::KeyDecoder decoder_;
    terminal::TerminalScreen screen_;
    terminal::TerminalKeyboard keyboard_;
    terminal::TerminalConsole console_;
    platform::services::Services services_;
};

}  // namespace

std::unique_ptr<app::Backend> TryStartTerminalBackend(const app::BackendSettings& settings,
                                                      app::StartProblem& /*problem*/) {
    const bool named = settings.display.Names(app::DisplayKind::kTerminal);
    auto device = terminal::TerminalDevice::Open(settings.environment, named);
    if (!device) return nullptr;
    return std::make_unique<TerminalBackend>(
        settings, std::move(device), ColoursFor(settings.environment),
        terminal::ParseGraphicsSetting(settings.environment.Get("NOCTIVOR_TERMINAL_GRAPHICS")));
}

}  // namespace noctivor::backends
