#include "backends/window_module_loader.h"

#include <dlfcn.h>
#include <unistd.h>


#include "backends/window/window_backend.h"

namespace noctivor::backends {
namespace {

// The folder of the running program, from the kernel rather than argv[0] or
// the environment; empty when it cannot be read.
std::string ProgramFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string program(path, static_cast<std::size_t>(length));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

using StartEntry = app::Backend* (*)(const app::BackendSettings&, app::StartProblem&);

// Loads the first module found; nothing, with every reason, when none loads.
StartEntry LoadEntry(std::string& problems) {
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        problems = "the program's own folder cannot be read";
        return nullptr;
    }
    for (const std::string& path : WindowModuleCandidates(folder)) {
        // Every symbol is bound now, so a module that does not fit the program
        // fails here rather than in the middle of a run. Never unloaded: the
        // backend's code lives in it until the program ends.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            problems += (problems.empty() ? "" : "; ") + std::string(dlerror());
            continue;
        }
        if (void* entry = dlsym(module, kWindowModuleEntry)) return reinterpret_cast<StartEntry>(entry);
        problems += (problems.empty() ? "" : "; ") + path + ": no " + kWindowModuleEntry;
        dlclose(module);
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> WindowModuleCandidates(const std::string& programFolder) {
    return {programFolder + "/" NOCTIVOR_WINDOW_MODULE_FILE,
            programFolder + "/" NOCTIVOR_MODULE_FROM_PROGRAM "/" NOCTIVOR_WINDOW_MODULE_FILE};
}

std::unique_ptr<app::Backend> TryStartWindowModule(const app::BackendSettings& settings, app::StartProblem& problem) {
    std::string problems;
    const StartEntry start = LoadEntry(problems);
    if (start != nullptr) return std::unique_ptr<app::Backend>(start(settings, problem));
    // Said once, in the note after the run, as every other reason for no display.
    problem.reason = "the window's module cannot be loaded (" + problems + ")";
    return nullptr;
}

}  // namespace noctivor::backends
