#include "backends/backends.h"

#include "app/settings/display_choice.h"
#include "backends/headless/headless_backend.h"
#include "backends/screenshots_module_loader.h"
#include "backends/terminal_module_loader.h"
#include "backends/window_module_loader.h"
#include "platform/dos/console_clock_random.h"
#include "platform/host/process/run_signals.h"
#include "platform/host/process/stop_signals.h"
#include "platform/pc/vga_screen.h"
#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"
#include "shared/quoted_text.h"

namespace noctivor::backends {
namespace {

// The stand-in when no display can be had: entering the graphics mode fails
// with "Illegal function call", reported on standard output, as on a PC
// without a VGA. The failure carries why, for the note after the run.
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
    UnavailableBackend(const app::settings::BackendSettings& settings, std::string reason)
        : common_(settings.drive),
          screen_(std::move(reason)),
          // No display was taken, so there is nothing for a key to give back:
          // the report stands, and the note that says why follows at once
          // rather than after "Hit any key" (TERM=dumb in a terminal).
          console_(false),
          services_{screen_, keyboard_, common_.files, common_.clock, common_.random, console_} {}
    platform::services::Services& services() override { return services_; }

private:
    app::settings::CommonServices common_;
    NoScreen screen_;
    NoKeyboard keyboard_;
    platform::dos::StdoutConsole console_;
    platform::services::Services services_;
};

// Why there is no display: what the surroundings lack for the display chosen,
// with what its own library said; the window's whole reason instead when its
// module was refused, which is no fault of the surroundings.
std::unique_ptr<app::Backend> MakeUnavailableBackend(const app::settings::BackendSettings& settings,
                                                     const app::StartProblem& problem,
                                                     const std::string& windowReason) {
    if (settings.display.named && !problem.reason.empty()) {
        return std::make_unique<UnavailableBackend>(settings, problem.reason);
    }
    const std::string detail = problem.detail.empty() ? "" : " (" + QuotedIfUnsafe(problem.detail) + ")";
    return std::make_unique<UnavailableBackend>(settings,
                                                app::settings::WhyNoDisplay(settings.display, windowReason) + detail);
}

}  // namespace

std::unique_ptr<app::Backend> TryStartBackend(app::settings::DisplayKind kind,
                                              const app::settings::BackendSettings& settings,
                                              app::StartProblem& problem) {
    switch (kind) {
        case app::settings::DisplayKind::kHeadless:
            return MakeHeadlessBackend(settings.drive, settings.headless, settings.consoleIsTerminal,
                                       LoadScreenPngWriter);
        case app::settings::DisplayKind::kWindow:
            return TryStartWindowModule(settings.drive, settings.window, problem);
        case app::settings::DisplayKind::kTerminal:
            return TryStartTerminalModule(settings.drive, settings.terminal, problem);
    }
    return nullptr;
}

std::unique_ptr<app::Backend> StartBackend(const app::settings::BackendSettings& settings) {
    const app::settings::DisplayChoice& choice = settings.display;
    app::StartProblem problem;
    std::string windowReason;  // the window's own, where its module is there but refused
    for (app::settings::DisplayKind kind : choice.candidates) {
        problem = {};
        if (auto backend = TryStartBackend(kind, settings, problem)) return backend;
        if (kind == app::settings::DisplayKind::kWindow && !problem.notInstalled) windowReason = problem.reason;
    }
    // A kind asked for by name gives its own reason; after trying what the
    // surroundings offered, what each candidate lacked is said once instead.
    return MakeUnavailableBackend(settings, choice.named ? problem : app::StartProblem{}, windowReason);
}

std::optional<app::settings::FileAnswer> AskInWindowForPasswordFile(const app::settings::BackendSettings& settings,
                                                                    const std::string& folder) {
    // The chooser's wait ends on a stop signal, and a chooser that went away
    // is no signal that ends the run.
    platform::host::process::StopSignals::Install();
    platform::host::process::IgnoreClosedPipes();
    app::StartProblem problem;
    const auto window = TryStartBackend(app::settings::DisplayKind::kWindow, settings, problem);
    if (window == nullptr || !window->ShowsWindow()) return std::nullopt;
    return window->AskForPasswordFile(folder);
}

}  // namespace noctivor::backends
