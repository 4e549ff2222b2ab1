#include "app/settings/environment.h"

#include <unistd.h>

#include <cstring>

#include "platform/host/files/standard_descriptors.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>  // environ, the C library's copy of the environment
#else
extern char** environ;
#endif

namespace noctivor::app::settings {
#ifdef _WIN32
namespace {

bool OnAnInteractiveDesktop() {
    USEROBJECTFLAGS flags{};
    HWINSTA station = GetProcessWindowStation();
    return station != nullptr && GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) != 0 &&
           (flags.dwFlags & WSF_VISIBLE) != 0;
}

// A console that no other process is attached to was made for this run
// alone (Windows gives one to a console program started from Explorer) and
// closes with it, so nobody reads a note left in it.
bool ConsoleIsTheRunsOwn() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace
#endif

std::optional<std::string> Environment::Get(const std::string& name) const {
    const auto it = variables.find(name);
    if (it != variables.end()) return it->second;
    // The last of a name given twice, as a map filled in order would hold.
    const char* found = nullptr;
    for (const char* const* entry = processVariables; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=') {
            found = *entry + name.size() + 1;
        }
    }
    if (found == nullptr) return std::nullopt;
    return std::string(found);
}

Environment ReadProcessEnvironment() {
    Environment environment;
    environment.processVariables = environ;
    environment.stdinIsTerminal = platform::host::files::IsTerminal(STDIN_FILENO);
    environment.stdoutIsTerminal = platform::host::files::IsTerminal(STDOUT_FILENO);
    environment.stderrIsTerminal = platform::host::files::IsTerminal(STDERR_FILENO);
#ifdef _WIN32
    environment.windowsDesktop = OnAnInteractiveDesktop();
    if (environment.stderrIsTerminal && ConsoleIsTheRunsOwn()) environment.stderrIsTerminal = false;
#endif
    return environment;
}

}  // namespace noctivor::app::settings
