#include "app/settings/environment.h"

#include <unistd.h>

#include "platform/host/files/standard_descriptors.h"

#ifdef _WIN32
#include <cstdlib>  // environ, the C library's copy of the environment
#else
extern char** environ;
#endif

namespace noctivor::app::settings {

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
    return environment;
}

}  // namespace noctivor::app::settings
