#include "backends/terminal/terminal_backend.h"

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

class TerminalBackend : public app::Backend {
public:
    TerminalBackend(const app::settings::DriveSettings& drive, const app::settings::TerminalSettings& settings,
                    std::unique_ptr<device::TerminalDevice> device, std::unique_ptr<const device::TerminfoEntry> entry)
        : common_(drive),
          device_(std::move(device)),
          screen_(*device_, cells::ChooseColourMode(settings, entry->HasExtendedFlag("RGB")),
                  pixels::GraphicsSettingFor(settings.graphics),
                  settings.multiplexer != app::settings::Multiplexer::kNone),
          decoder_(std::move(entry)),
          keyboard_(*device_, screen_, decoder_),
          console_(screen_, keyboard_),
          services_{screen_, keyboard_, common_.files, common_.clock, common_.random, console_} {}

    platform::services::Services& services() override { return services_; }

private:
    app::settings::CommonServices common_;
    std::unique_ptr<device::TerminalDevice> device_;  // outlives the screen, which gives it back
    terminal::TerminalScreen screen_;
    keys::KeyDecoder decoder_;
    terminal::TerminalKeyboard keyboard_;
    terminal::TerminalConsole console_;
    platform::services::Services services_;
};

}  // namespace

std::unique_ptr<app::Backend> TryStartTerminalBackend(const app::settings::DriveSettings& drive,
                                                      const app::settings::TerminalSettings& settings,
                                                      app::StartProblem& /*problem*/) {
    auto device = device::TerminalDevice::Open(settings.term, settings.standardStreamsAreTerminal, settings.named);
    if (!device) return nullptr;
    // Read once, for the title, the colours and the keys, and let go once they
    // have what they need: the keys' decoder keeps it until it is set up.
    auto entry = std::make_unique<const device::TerminfoEntry>(settings.term);
    device->ShowTitle(device::TitleSequencesFor(settings.term, *entry, settings.title));
    return std::make_unique<TerminalBackend>(drive, settings, std::move(device), std::move(entry));
}

}  // namespace noctivor::backends
