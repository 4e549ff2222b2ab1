#include "backends/window_module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include "backends/window/window_backend.h"
#include "backends/window_module_check.h"
#include "shared/quoted_text.h"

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

// dlerror's words without the file name it begins with, which the note quotes itself.
std::string LoadError(const std::string& path) {
    const char* error = dlerror();
    std::string said = error != nullptr ? error : "dlopen failed";
    if (said.rfind(path + ": ", 0) == 0) said.erase(0, path.size() + 2);
    return QuotedIfUnsafe(said);
}

// Loads the first module found that is whole and of this build; nothing, with
// every reason, when none is.
StartEntry LoadEntry(std::string& problems) {
    const auto refuse = [&problems](const std::string& path, const std::string& why) {
        problems += (problems.empty() ? "" : "; ") + Quoted(path) + ": " + why;
    };
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        problems = "the program's own folder cannot be read";
        return nullptr;
    }
    for (const std::string& path : WindowModuleCandidates(folder)) {
        if (const std::string why = WhyNotAWholeModule(path); !why.empty()) {
            refuse(path, why);
            continue;
        }
        // Every symbol is bound now, so a module that does not fit the program
        // fails here rather than in the middle of a run. Never unloaded: the
        // backend's code lives in it until the program ends.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            refuse(path, LoadError(path));
            continue;
        }
        const std::string why = WhyNotThisVersion(static_cast<const char*>(dlsym(module, kWindowModuleVersion)));
        void* entry = why.empty() ? dlsym(module, kWindowModuleEntry) : nullptr;
        if (entry != nullptr) return reinterpret_cast<StartEntry>(entry);
        refuse(path, why.empty() ? std::string("no ") + kWindowModuleEntry : why);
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
