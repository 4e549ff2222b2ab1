#include "app/environment.h"

#include <unistd.h>

extern char** environ;

namespace noctivor::app {

Environment ReadProcessEnvironment() {
    Environment environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) environment.variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    environment.stdinIsTerminal = isatty(STDIN_FILENO) == 1;
    environment.stdoutIsTerminal = isatty(STDOUT_FILENO) == 1;
    environment.stderrIsTerminal = isatty(STDERR_FILENO) == 1;
    return environment;
}

}  // namespace noctivor::app
