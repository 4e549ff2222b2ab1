#include "backends/terminal/terminal_backend.h"

#include "app/run_title.h"
#include "backends/terminal/cells/colour_mode.h"
#include "backends/terminal/device/terminal_device.h"
#include "backends/terminal/device/terminal_title.h"
#include "backends/terminal/device/terminfo_entry.h"
#include "backends/terminal/keys/key_decoder.h"
#include "backends/terminal/pixels/graphics_mode.h"
#include "backends/terminal/terminal_console.h"
#include "backends/terminal/terminal_keyboard.h"
#include "backends/terminal/terminal_screen.h"

namespace noctivor::backends {
namespace {

using namespace terminal;

cells::ColourChoice ColoursFor(const app::Environment& environment, const device::TerminfoEntry& entry) {
    return cells::ChooseColourMode(environment, entry.HasExtendedFlag("RGB"));
}

// Either refused setting ends the run; the first one is named.
std::string FirstProblem(const std::string& first, const std::string& second) { return first.empty() ? second : first; }

class TerminalBackend : public app::Backend {
public:
    TerminalBackend(const app::BackendSettings& settings, std::unique_ptr<device::TerminalDevice> device,
                    const device::TerminfoEntry& entry, pixels::GraphicsSetting graphics)
        : TerminalBackend(settings, std::move(device), entry, ColoursFor(settings.environment, entry),
                          std::move(graphics)) {}

    platform::services::Services& services() override { return services_; }

private:
    TerminalBackend(const app::BackendSettings& settings, std::unique_ptr<device::TerminalDevice> device,
                    const device::TerminfoEntry& entry, cells::ColourChoice colours, pixels::GraphicsSetting graphics)
        : common_(settings),
          device_(std::move(device)),
          decoder_(entry),
          screen_(*device_, colours.mode, graphics, pixels::InsideMultiplexer(settings.environment),
                  FirstProblem(colours.problem, graphics.problem)),
          keyboard_(*device_, screen_, decoder_),
          console_(screen_, keyboard_),
          services_{screen_, keyboard_, common_.files, common_.clock, common_.random, console_} {}

    app::CommonServices common_;
    std::unique_ptr<device::TerminalDevice> device_;  // outlives the screen, which gives it back
    keys::KeyDecoder decoder_;
    terminal::TerminalScreen screen_;
    terminal::TerminalKeyboard keyboard_;
    terminal::TerminalConsole console_;
    platform::services::Services services_;
};

}  // namespace

std::unique_ptr<app::Backend> TryStartTerminalBackend(const app::BackendSettings& settings,
                                                      app::StartProblem& /*problem*/) {
    const bool named = settings.display.Names(app::DisplayKind::kTerminal);
    auto device = device::TerminalDevice::Open(settings.environment, named);
    if (!device) return nullptr;
    // Read once, for the title, the colours and the keys, and let go once they have what they need.
    const device::TerminfoEntry entry(settings.environment.Get("TERM").value_or(""));
    device->ShowTitle(device::TitleSequencesFor(settings.environment, entry, app::RunTitle(settings)));
    return std::make_unique<TerminalBackend>(
        settings, std::move(device), entry,
        pixels::ParseGraphicsSetting(settings.environment.Get("NOCTIVOR_TERMINAL_GRAPHICS")));
}

}  // namespace noctivor::backends
