#include "backends/browser/browser_backend.h"

#include "backends/browser/browser_console.h"
#include "backends/browser/browser_keyboard.h"
#include "backends/browser/browser_screen.h"
#include "platform/services/clock.h"

namespace noctivor::backends {
namespace {

using namespace browser;

// A clock that always reads the same time of day. For tests only: with the
// same reading as a native run under a frozen clock, the random source is
// re-seeded alike and the page paints the very same colours.
class FixedClock : public platform::services::Clock {
public:
    explicit FixedClock(double secondsSinceMidnight) : seconds_(secondsSinceMidnight) {}
    double SecondsSinceMidnight() override { return seconds_; }

private:
    double seconds_;
};

class BrowserBackend : public app::Backend {
public:
    BrowserBackend(const app::settings::DriveSettings& drive, std::optional<double> fixedClock,
                   BrowserConsole::FailureWords failureWords)
        : common_(drive),
          fixedClock_(fixedClock.value_or(0.0)),
          keyboard_(screen_),
          console_(screen_, keyboard_, std::move(failureWords)),
          services_{screen_,
                    keyboard_,
                    common_.files,
                    fixedClock ? static_cast<platform::services::Clock&>(fixedClock_)
                               : static_cast<platform::services::Clock&>(common_.clock),
                    common_.random,
                    console_} {}

    platform::services::Services& services() override { return services_; }

private:
    app::settings::CommonServices common_;
    FixedClock fixedClock_;
    browser::BrowserScreen screen_;
    browser::BrowserKeyboard keyboard_;
    browser::BrowserConsole console_;
    platform::services::Services services_;
};

}  // namespace

std::unique_ptr<app::Backend> MakeBrowserBackend(
    const app::settings::DriveSettings& drive, std::optional<double> fixedClock,
    std::function<std::string(const platform::services::FatalError&)> failureWords) {
    return std::make_unique<BrowserBackend>(drive, fixedClock, std::move(failureWords));
}

}  // namespace noctivor::backends
