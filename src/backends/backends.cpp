#include "backends/backends.h"

#include "backends/headless/headless_backend.h"
#include "backends/terminal/terminal_backend.h"
#include "backends/unavailable_backend.h"
#include "backends/window_module_loader.h"

namespace noctivor::backends {

std::unique_ptr<app::Backend> TryStartBackend(app::DisplayKind kind, const app::BackendSettings& settings,
                                              app::StartProblem& problem) {
    switch (kind) {
        case app::DisplayKind::kHeadless:
            return MakeHeadlessBackend(settings);
        case app::DisplayKind::kWindow:
            return TryStartWindowModule(settings, problem);
        case app::DisplayKind::kTerminal:
            return TryStartTerminalBackend(settings, problem);
    }
    return nullptr;
}

std::unique_ptr<app::Backend> StartBackend(const app::BackendSettings& settings) {
    const app::DisplayChoice& choice = settings.display;
    app::StartProblem problem;
    for (app::DisplayKind kind : choice.candidates) {
        problem = {};
        if (auto backend = TryStartBackend(kind, settings, problem)) return backend;
    }
    // A kind asked for by name gives its own reason; after trying what the
    // surroundings offered, what each candidate lacked is said once instead.
    return MakeUnavailableBackend(settings, choice.named ? problem : app::StartProblem{});
}

}  // namespace noctivor::backends
