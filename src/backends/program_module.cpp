#include "backends/program_module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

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

// dlerror's words without the file name it begins with, which the note quotes itself.
std::string LoadError(const std::string& path) {
    const char* error = dlerror();
    std::string said = error != nullptr ? error : "dlopen failed";
    if (said.rfind(path + ": ", 0) == 0) said.erase(0, path.size() + 2);
    return QuotedIfUnsafe(said);
}

}  // namespace

std::vector<std::string> ProgramModuleCandidates(const std::string& programFolder, const std::string& file) {
    return {programFolder + "/" + file, programFolder + "/" NOCTIVOR_MODULE_FROM_PROGRAM "/" + file};
}

void* LoadProgramModule(const std::string& file, std::initializer_list<const char*> entries, std::string& problems,
                        bool* found) {
    if (found != nullptr) *found = false;
    const auto refuse = [&problems](const std::string& path, const std::string& why) {
        problems += (problems.empty() ? "" : "; ") + Quoted(path) + ": " + why;
    };
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        problems = "the program's own folder cannot be read";
        return nullptr;
    }
    for (const std::string& path : ProgramModuleCandidates(folder, file)) {
        struct stat there {};
        if (found != nullptr && (lstat(path.c_str(), &there) == 0 || errno != ENOENT)) *found = true;
        // dlopen runs the module's constructors: nothing of it runs before it
        // is known to be this build's, from a place no other user could have written.
        std::string resolved;
        std::string why = WhyNotTrusted(path, resolved);
        if (why.empty()) why = WhyNotAWholeModule(resolved);
        if (why.empty()) {
            const std::optional<std::string> version = ModuleVersionNote(resolved);
            why = WhyNotThisVersion(version ? version->c_str() : nullptr);
        }
        if (!why.empty()) {
            refuse(path, why);
            continue;
        }
        // Every symbol is bound now, so a module that does not fit the program
        // fails here rather than in the middle of a run.
        void* module = dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            refuse(path, LoadError(resolved));
            continue;
        }
        const char* missing = nullptr;
        for (const char* entry : entries) {
            if (missing == nullptr && dlsym(module, entry) == nullptr) missing = entry;
        }
        if (missing == nullptr) return module;
        refuse(path, std::string("no ") + missing);
        dlclose(module);
    }
    return nullptr;
}

}  // namespace noctivor::backends
