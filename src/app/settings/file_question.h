// Where the password file is, asked of the user of a window run when nothing
// names drive C: and no DUSKVEIL.CFG is where noctivor looks, as a desktop
// program asks: the decisions, each a pure function. The window asks
// (backends/window/desktop/file_chooser); app/drive_question takes the answer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace noctivor::app::settings {

// Where a run's drive C: came from.
enum class DriveOrigin {
    kGiven,       // -C, NOCTIVOR_DRIVE_C, PATH, or the default folder
    kRemembered,  // the folder remembered from a file chosen before
    kChosen,      // the file chooser's answer in this run
};

struct DriveLookup {
    bool named = false;        // -C, NOCTIVOR_DRIVE_C or PATH named drive C:
    bool create = false;       // --create: no file is wanted there yet
    bool windowFirst = false;  // the window is the first display tried
    bool desktop = false;      // on a display server (not SDL's dummy driver), for a chooser to open on
    bool rememberedHasFile = false;
    bool defaultHasFile = false;  // a DUSKVEIL.CFG in the default folder
};

enum class DriveStep {
    kAsGiven,     // drive C: as the settings have it
    kRemembered,  // the remembered folder
    kAsk,         // ask where the file is, once a window shows the run
};

// What is named wins, and --create, scripts (a first display other than the
// window, or no desktop) and the terminal never ask nor use a remembered folder; else the
// remembered folder where it holds the file, the default folder where it
// does, and the question where neither does.
DriveStep DriveStepFor(const DriveLookup& lookup);

enum class ChooserKind { kPortal, kZenity, kKdialog };

struct Chooser {
    ChooserKind kind = ChooserKind::kPortal;
    std::string program;  // the external chooser's absolute path; "" for the portal
    bool operator==(const Chooser&) const = default;
};

struct ChooserFacts {
    bool portal = false;                // org.freedesktop.portal.FileChooser answers on the session bus
    std::optional<std::string> zenity;  // found on PATH
    std::optional<std::string> kdialog;
    std::string desktop;  // XDG_CURRENT_DESKTOP
};

// The portal first (it is the desktop's own chooser, and sandbox-proof), then
// zenity and kdialog where installed, kdialog first on a KDE desktop.
// Empty: no chooser, and the message box says how to open the file instead.
std::vector<Chooser> ChoosersInOrder(const ChooserFacts& facts);

// The first absolute folder of `pathVariable` (colon-separated) holding
// `name` as `isExecutable` says; relative and empty entries (the current
// folder) are never searched.
std::optional<std::string> FindOnPath(const std::string& name, const std::string& pathVariable,
                                      const std::function<bool(const std::string&)>& isExecutable);

// The fixed argument vector of an external chooser, starting in `folder`:
// no shell, nothing of the user's but the folder, as one argument.
std::vector<std::string> ChooserCommand(const Chooser& chooser, const std::string& folder);

// The path an external chooser printed: one absolute path of printable bytes
// and its line end; nothing for anything else (several lines, a relative
// name, control bytes, nothing at all).
std::optional<std::string> ChosenPath(const std::string& printed);

// The path of a local "file://" URI, as the portal answers, its escapes
// decoded; nothing for another scheme or host, a malformed escape or one
// that decodes to a NUL, a control byte or a relative path.
std::optional<std::string> PathOfFileUri(const std::string& uri);

// How a chooser ended.
struct FileAnswer {
    enum class Kind {
        kNoChooser,  // none could be shown
        kChosen,     // `path` was chosen
        kCancelled,  // the user closed the chooser
        kStopped,    // a stop signal ended the wait
    };
    Kind kind = Kind::kNoChooser;
    std::string path;
};

// The notes of a question without an answer, without "noctivor: ". `folder`
// is where noctivor looked, `file` where the folder is remembered.
std::string NoChooserNote(const std::string& folder);
std::string NotChosenNote();
// Added to the note after a run with the chosen or the remembered folder.
std::string RememberedNote(DriveOrigin origin, const std::string& file);

}  // namespace noctivor::app::settings
