#include "app/unavailable_backend.h"

#include "platform/dos/stdout_console.h"
#include "platform/pc/vga_screen.h"
#include "app/display_choice.h"
#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"
#include "shared/quoted_text.h"

namespace noctivor::app {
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

class UnavailableBackend : public Backend {
public:
    UnavailableBackend(const BackendSettings& settings, std::string reason)
        : common_(settings),
          screen_(std::move(reason)),
          console_(settings.environment.stdinIsTerminal && settings.environment.stdoutIsTerminal),
          services_{screen_, keyboard_, common_.files, common_.clock, common_.random, console_} {}
    platform::services::Services& services() override { return services_; }

private:
    CommonServices common_;
    NoScreen screen_;
    NoKeyboard keyboard_;
    platform::dos::StdoutConsole console_;
    platform::services::Services services_;
};

}  // namespace

std::unique_ptr<Backend> MakeUnavailableBackend(const BackendSettings& settings, const std::string& problem) {
    return std::make_unique<UnavailableBackend>(
        settings, WhyNoDisplay(settings.environment) + (problem.empty() ? "" : " (" + QuotedIfUnsafe(problem) + ")"));
}

std::unique_ptr<Backend> MakeUnavailableBackendBecause(const BackendSettings& settings, const std::string& reason) {
    return std::make_unique<UnavailableBackend>(settings, reason);
}

}  // namespace noctivor::app
