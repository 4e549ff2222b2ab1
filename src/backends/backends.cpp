#include "backends/backends.h"

#include "backends/headless/headless_backend.h"
#include "backends/terminal/terminal_backend.h"
#include "backends/window_module_loader.h"
#include "platform/unavailable_backend.h"

namespace noctivor::backends {

std::unique_ptr<platform::Backend> TryStartBackend(platform::DisplayKind kind,
                                                   const platform::BackendSettings& settings) {
    switch (kind) {
        case platform::DisplayKind::kHeadless:
            return MakeHeadlessBackend(settings);
        case platform::DisplayKind::kWindow:
            return TryStartWindowModule(settings);
        case platform::DisplayKind::kTerminal:
            return TryStartTerminalBackend(settings);
    }
    return nullptr;
}

std::unique_ptr<platform::Backend> StartBackend(const platform::DisplayChoice& choice,
                                                const platform::BackendSettings& settings) {
    for (platform::DisplayKind kind : choice.candidates) {
        if (auto backend = TryStartBackend(kind, settings)) return backend;
    }
    return platform::MakeUnavailableBackend(settings);
}

}  // namespace noctivor::backends
