#include "backends/terminal_module_loader.h"

#include <dlfcn.h>

#include "backends/program_module.h"
#include "backends/terminal/terminal_backend.h"

namespace noctivor::backends {

std::unique_ptr<app::Backend> TryStartTerminalModule(const app::settings::DriveSettings& drive,
                                                     const app::settings::TerminalSettings& settings,
                                                     app::StartProblem& problem) {
    using StartEntry = app::Backend* (*)(const app::settings::DriveSettings&, const app::settings::TerminalSettings&,
                                         app::StartProblem&);
    std::string problems;
    if (void* module = LoadProgramModule(NOCTIVOR_TERMINAL_MODULE_FILE, {kTerminalModuleEntry}, problems)) {
        const auto start = reinterpret_cast<StartEntry>(dlsym(module, kTerminalModuleEntry));
        return std::unique_ptr<app::Backend>(start(drive, settings, problem));
    }
    problem.reason = "the terminal's module cannot be loaded (" + problems + ")";
    return nullptr;
}

}  // namespace noctivor::backends
