#include "backends/backends.h"

#include "backends/headless/headless_backend.h"
#include "backends/terminal/terminal_backend.h"
#include "backends/window_module_loader.h"
#include "platform/unavailable_backend.h"

namespace noctivor::platform {

std::unique_ptr<Backend> TryStartBackend(DisplayKind kind, const BackendSettings& settings) {
    switch (kind) {
        case DisplayKind::kHeadless:
            return MakeHeadlessBackend(settings);
        case DisplayKind::kWindow:
            return TryStartWindowModule(settings);
        case DisplayKind::kTerminal:
            return TryStartTerminalBackend(settings);
    }
    return nullptr;
}

std::unique_ptr<Backend> StartBackend(const DisplayChoice& choice, const BackendSettings& settings) {
    for (DisplayKind kind : choice.candidates) {
        if (auto backend = TryStartBackend(kind, settings)) return backend;
    }
    return MakeUnavailableBackend(settings);
}

}  // namespace noctivor::platform
