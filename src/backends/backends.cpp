#include "backends/backends.h"

#include "backends/headless/headless_backend.h"
#include "backends/terminal/terminal_backend.h"
#include "backends/window_module_loader.h"
#include "app/unavailable_backend.h"

namespace noctivor::backends {

std::unique_ptr<app::Backend> TryStartBackend(app::DisplayKind kind,
                                                   const app::BackendSettings& settings) {
    switch (kind) {
        case app::DisplayKind::kHeadless:
            return MakeHeadlessBackend(settings);
        case app::DisplayKind::kWindow:
            return TryStartWindowModule(settings);
        case app::DisplayKind::kTerminal:
            return TryStartTerminalBackend(settings);
    }
    return nullptr;
}

std::unique_ptr<app::Backend> StartBackend(const app::DisplayChoice& choice,
                                                const app::BackendSettings& settings) {
    for (app::DisplayKind kind : choice.candidates) {
        if (auto backend = TryStartBackend(kind, settings)) return backend;
    }
    return app::MakeUnavailableBackend(settings);
}

}  // namespace noctivor::backends
