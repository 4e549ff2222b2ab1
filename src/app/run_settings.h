// The settings of one run: the command line laid over the environment. The
// option wins over its variable; everything else is read as before.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/backend_settings.h"
#include "app/command_line.h"
#include "app/environment.h"

namespace noctivor::app {

// The home directory of a user by name ("" for the user running the program),
// or nothing when there is no such user.
using HomeDirectoryOf = std::function<std::optional<std::string>(const std::string& user)>;

// Home directories from the system's user database.
std::optional<std::string> HomeDirectoryFromUserDatabase(const std::string& user);

// `~` and `~/rest` become HOME (or the user's home when HOME is unset or
// empty), `~user` and `~user/rest` that user's home, as a shell expands them.
// Anything else, and `~name` of an unknown user, stays as written.
std::string ExpandTilde(const std::string& path, const Environment& environment, const HomeDirectoryOf& homeOf);

// The folder standing for drive C: when nothing names one: the user's data
// directory, $XDG_DATA_HOME/noctivor (an absolute XDG_DATA_HOME only), else
// ~/.local/share/noctivor, else ./noctivor without a HOME.
std::string DefaultDriveC(const Environment& environment);

struct RunSettings {
    BackendSettings backend;  // the environment, drive C: and the display, the options applied
    bool quiet = false;
    // When PATH is refused: why, one line without the program's name.
    std::string problem;
};

// Why --create may not make a first password file at `passwordPath`: there
// is one already (or a link in its place). Nothing when the name is free.
std::optional<std::string> FirstFileRefusal(const std::string& passwordPath);
// The same for a drive C: that is a disk image, which holds `dosName` or not.
std::optional<std::string> FirstFileRefusalInImage(const std::string& image, const std::string& dosName);

// PATH is a file named DUSKVEIL.CFG in any case (there or not yet), which
// stands for its folder and is the file used, or a disk image, or else drive
// C:'s folder; an existing file that is neither is refused. A PATH that is not there is a
// folder, as with -C.
RunSettings SettingsForRun(const CommandLine& line, Environment environment, const HomeDirectoryOf& homeOf);

}  // namespace noctivor::app
