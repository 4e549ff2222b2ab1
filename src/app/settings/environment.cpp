#include "app/settings/environment.h"

#include <unistd.h>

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

Environment ReadProcessEnvironment() {
    Environment environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) environment.variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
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
