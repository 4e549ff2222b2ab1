#include "backends/browser/browser_backend.h"

#include "backends/browser/browser_console.h"
#include "backends/browser/browser_keyboard.h"
#include "backends/browser/browser_screen.h"
#include "backends/browser/fixed_clock.h"

namespace noctivor::platform {
namespace {

using namespace browser;

class BrowserBackend : public Backend {
public:
    BrowserBackend(const BackendSettings& settings, std::optional<double> fixedClock)
        : common_(settings),
          fixedClock_(fixedClock.value_or(0.0)),
          keyboard_(screen_),
          console_(screen_, keyboard_),
          services_{screen_,
                    keyboard_,
                    common_.files,
                    fixedClock ? static_cast<Clock&>(fixedClock_) : static_cast<Clock&>(common_.clock),
                    common_.random,
                    console_} {}

    Services& services() override { return services_; }

private:
    CommonServices common_;
    FixedClock fixedClock_;
    BrowserScreen screen_;
    BrowserKeyboard keyboard_;
    BrowserConsole console_;
    Services services_;
};

}  // namespace

std::unique_ptr<Backend> MakeBrowserBackend(const BackendSettings& settings, std::optional<double> fixedClock) {
    return std::make_unique<BrowserBackend>(settings, fixedClock);
}

}  // namespace noctivor::platform
