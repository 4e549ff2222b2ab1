// The settings of one run, read once before anything starts: the command line
// laid over the environment (the option wins over its variable), every value
// typed and checked, so that a bad one is refused here whichever display was
// chosen. Nothing else reads the environment.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/settings/backend_settings.h"
#include "app/settings/command_line.h"
#include "app/settings/environment.h"
#include "app/settings/note_box.h"
#include "shared/permutation_text.h"

namespace noctivor::app::settings {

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
    BackendSettings backend;  // drive C:, the display and what each backend needs
    bool create = false;      // --create: the dialogue asks only for a first password
    bool quiet = false;
    std::optional<PermutationText> permutation;  // nothing when refused
    NoteSettings notes;
    // The first refused setting, the whole note as printed ("noctivor: ...");
    // "" when every setting is accepted. The run ends with status 5 before
    // anything starts.
    std::string refusal;
    // The refused run asked for the window by name, and so may show the note
    // in a message box.
    bool refusalWindowNamed = false;
    std::string home;                                // HOME, "" when unset
    std::optional<std::string> rememberedDriveFile;  // where a chosen folder is remembered
    // Nothing names drive C: and no DUSKVEIL.CFG is where noctivor looks: the
    // window asks where it is before the run, its chooser opening in this
    // folder (app/settings/file_question decides). Nothing when drive C: is
    // settled, as given or as a chosen folder remembered.
    std::optional<std::string> askForFileIn;
};

// Drive C: found otherwise (remembered, or chosen in the file chooser): the
// backends' settings, titles and all, follow.
void UseDrive(RunSettings& settings, DriveSettings drive);

// Drive C: as the file chooser's answer makes it: the file chosen stands as
// PATH would, its folder (or the disk image chosen) is drive C:. Nothing for
// a file that is neither DUSKVEIL.CFG nor a disk image, `refusal` then the
// whole note as printed.
std::optional<DriveSettings> ChosenDrive(const std::string& chosen, std::string& refusal);

// Why --create may not make a first password file at `passwordPath`: there
// is one already (or a link in its place). Nothing when the name is free.
std::optional<std::string> FirstFileRefusal(const std::string& passwordPath);
// The same for a drive C: that is a disk image, which holds `dosName` or not.
std::optional<std::string> FirstFileRefusalInImage(const std::string& image, const std::string& dosName);

// The settings for a line to run (or refused). PATH is a file named
// DUSKVEIL.CFG in any case (there or not yet), which stands for its folder and
// is the file used, or a disk image, or else drive C:'s folder; an existing
// file that is neither is refused. A PATH that is not there is a folder, as
// with -C. Where nothing names drive C:, a window run on a desktop takes the
// folder remembered from a choice before, where it holds the file, or else
// asks (`askForFileIn`) unless the default folder holds it.
RunSettings SettingsForRun(const CommandLine& line, const Environment& environment, const HomeDirectoryOf& homeOf);

// The settings of this process: its command line over its environment and
// standard streams, the homes from the system's user database.
RunSettings SettingsOfThisProcess(const CommandLine& line);

// The host path of C:\DUSKVEIL.CFG, spelt as the file exists now; for a disk
// image, the image, which the notes name.
std::string PasswordFileHostPath(const DriveSettings& drive);

}  // namespace noctivor::app::settings
