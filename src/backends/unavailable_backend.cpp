#include "backends/unavailable_backend.h"

#include "app/display_choice.h"
#include "platform/dos/stdout_console.h"
#include "platform/pc/vga_screen.h"
#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"
#include "shared/quoted_text.h"

namespace noctivor::backends {
namespace {

class NoScreen : public platform::pc::VgaScreen {
public:
    explicit NoScreen(std::string reason) : reason_(std::move(reason)) {}
    void EnterGraphicsMode() override {
        platform::services::Fail("Illegal function call", platform::services::kPlaceScreen, {{}, 0, reason_});
    }

private:
    std::string reason_;
};

class NoKeyboard : public platform::services::Keyboard {
public:
    ByteString Poll() override { platform::services::EndRun(platform::services::ExitStatus::kInputEnded); }
};

class UnavailableBackend : public app::Backend {
public:
    UnavailableBackend(const app::BackendSettings& settings, std::string reason)
        : common_(settings),
          screen_(std::move(reason)),
          console_(settings.environment.stdinIsTerminal && settings.environment.stdoutIsTerminal),
          services_{screen_, keyboard_, common_.files, common_.clock, common_.random, console_} {}
    platform::services::Services& services() override { return services_; }

private:
    app::CommonServices common_;
    NoScreen screen_;
    NoKeyboard keyboard_;
    platform::dos::StdoutConsole console_;
    platform::services::Services services_;
};

}  // namespace

std::unique_ptr<app::Backend> MakeUnavailableBackend(const app::BackendSettings& settings,
                                                     const app::StartProblem& problem) {
    if (!problem.reason.empty()) return std::make_unique<UnavailableBackend>(settings, problem.reason);
    const std::string detail = problem.detail.empty() ? "" : " (" + QuotedIfUnsafe(problem.detail) + ")";
    return std::make_unique<UnavailableBackend>(settings, app::WhyNoDisplay(settings.display, settings.environment) + detail);
}

}  // namespace noctivor::backends
