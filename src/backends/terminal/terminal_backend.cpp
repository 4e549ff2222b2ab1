#include "backends/terminal/terminal_backend.h"

#include "backends/terminal/colour_mode.h"
#include "backends/terminal/key_decoder.h"
#include "backends/terminal/terminal_console.h"
#include "backends/terminal/terminal_device.h"
#include "backends/terminal/terminal_keyboard.h"
#include "backends/terminal/terminal_screen.h"
#include "backends/terminal/terminfo_flag.h"
#include "platform/unavailable_backend.h"

namespace noctivor::platform {
namespace {

using namespace terminal;

ColourChoice ColoursFor(const Environment& environment) {
    const std::string term = environment.Get("TERM").value_or("");
    return ChooseColourMode(environment, TerminfoHasFlag(environment, term, "RGB"));
}

class TerminalBackend : public Backend {
public:
    TerminalBackend(const BackendSettings& settings, std::unique_ptr<TerminalDevice> device, ColourChoice colours)
        : common_(settings),
          device_(std::move(device)),
          decoder_(settings.environment.Get("TERM").value_or("")),
          screen_(*device_, colours.mode, colours.problem),
          keyboard_(*device_, screen_, decoder_),
          console_(screen_, keyboard_),
          services_{screen_, keyboard_, common_.files, common_.clock, common_.random, console_} {}

    Services& services() override { return services_; }

private:
    CommonServices common_;
    std::unique_ptr<TerminalDevice> device_;  // outlives the screen, which gives it back
    KeyDecoder decoder_;
    TerminalScreen screen_;
    TerminalKeyboard keyboard_;
    TerminalConsole console_;
    Services services_;
};

}  // namespace

std::unique_ptr<Backend> TryStartTerminalBackend(const BackendSettings& settings) {
    const bool forced = settings.environment.Get("NOCTIVOR_DISPLAY") == "terminal";
    auto device = terminal::TerminalDevice::Open(settings.environment, forced);
    if (!device) return forced ? MakeUnavailableBackend(settings) : nullptr;
    return std::make_unique<TerminalBackend>(settings, std::move(device), ColoursFor(settings.environment));
}

}  // namespace noctivor::platform
