// Windows has no modules to load: the terminal display, a Windows console,
// is linked into the program.
#include "backends/terminal/windows/console_backend.h"
#include "backends/terminal_module_loader.h"

namespace noctivor::backends {

std::unique_ptr<app::Backend> TryStartTerminalModule(const app::settings::DriveSettings& drive,
                                                     const app::settings::TerminalSettings& settings,
                                                     app::StartProblem& problem) {
    return terminal::windows::TryStartConsoleBackend(drive, settings, problem);
}

}  // namespace noctivor::backends
