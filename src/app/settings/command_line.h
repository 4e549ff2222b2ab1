// The command line, read by one pure function so that every form and every
// mistake can be tested as a table; nothing here touches the screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace noctivor::app::settings {

struct CommandLine {
    enum class Request { kRun, kHelp, kVersion, kRefused };
    Request request = Request::kRun;
    std::optional<std::string> driveC;   // -C DIR, --drive-c DIR
    std::optional<std::string> path;     // PATH: drive C:'s folder, or the password file in it
    std::optional<std::string> display;  // --display KIND, checked to be a known kind
    bool quiet = false;                  // -q, --quiet
    bool create = false;                 // --create: the drive's first password file
    // When refused: what is wrong, one line without the program's name; the
    // options above are those read before the mistake.
    std::string problem;
};

// `arguments` as main receives them, the program's name first. Any mistake
// refuses the whole line, wherever it stands; otherwise --help wins over
// --version, and either over a run. A repeated -C or --display: the last wins.
// One PATH may stand among the options (after "--" too), but not with -C.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace noctivor::app::settings
