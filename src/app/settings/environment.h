// What the program reads from its surroundings, gathered in one place so that
// every decision made from it is a pure function that tests can feed.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace noctivor::app::settings {

struct Environment {
    std::map<std::string, std::string> variables;
    bool stdinIsTerminal = false;
    bool stdoutIsTerminal = false;
    bool stderrIsTerminal = false;
    // Windows: the run's window station is an interactive desktop (a
    // service's is not), where the window opens through SDL's own driver.
    bool windowsDesktop = false;
    // The process's own variables (NAME=VALUE, as `environ`), looked up by
    // name after `variables`: copying every one of them into the map took a
    // third of the time the settings took.
    const char* const* processVariables = nullptr;

    std::optional<std::string> Get(const std::string& name) const;
};

// Reads the process's environment and standard streams.
Environment ReadProcessEnvironment();

}  // namespace noctivor::app::settings
