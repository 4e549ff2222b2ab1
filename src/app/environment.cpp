#include "app/environment.h"

#include <unistd.h>

#include "platform/host/standard_descriptors.h"

#ifdef _WIN32
#include <cstdlib>  // environ, the C library's copy of the environment
#else
extern char** environ;
#endif

namespace noctivor::app {

Environment ReadProcessEnvironment() {
    Environment environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) environment.variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    environment.stdinIsTerminal = platform::host::IsTerminal(STDIN_FILENO);
    environment.stdoutIsTerminal = platform::host::IsTerminal(STDOUT_FILENO);
    environment.stderrIsTerminal = platform::host::IsTerminal(STDERR_FILENO);
    return environment;
}

}  // namespace noctivor::app
