// What each backend is given, typed and checked: the run's settings read from
// the command line and the environment once, before anything starts. No
// backend sees the environment itself.
#pragma once

#include <string>

#include "app/settings/display_choice.h"
#include "app/settings/file_question.h"
#include "app/settings/terminal_settings.h"
#include "platform/dos/console_clock_random.h"
#include "platform/dos/dos_files.h"

namespace noctivor::app::settings {

struct DriveSettings {
    std::string driveC;                             // the host directory standing for drive C:
    std::string namedPasswordFile;                  // the spelling of DUSKVEIL.CFG that PATH named, or ""
    DriveOrigin driveOrigin = DriveOrigin::kGiven;  // remembered or chosen, for the title and the note
};

struct HeadlessSettings {
    std::string screenshotsFolder;  // NOCTIVOR_SCREENSHOTS; "" for no pictures
};

// Where the window's file chooser looks for the desktop's choosers.
struct FileChooserSettings {
    std::string searchPath;         // PATH, where zenity and kdialog are found
    std::string desktop;            // XDG_CURRENT_DESKTOP
    std::string sessionBusAddress;  // DBUS_SESSION_BUS_ADDRESS, "" when unset
    std::string runtimeDirectory;   // XDG_RUNTIME_DIR, which holds the bus otherwise
};

struct WindowSettings {
    std::string videoDrivers;  // the SDL video drivers to try; "" for none
    std::string title;         // printable already
    FileChooserSettings chooser;
};

struct BackendSettings {
    DriveSettings drive;
    DisplayChoice display;  // decided once, before any backend starts
    // Standard input and output both a terminal: the fatal report is then
    // written as a DOS console would, on a line of its own.
    bool consoleIsTerminal = false;
    HeadlessSettings headless;
    TerminalSettings terminal;
    WindowSettings window;
};

// The services that are the same whichever display shows the run.
struct CommonServices {
    explicit CommonServices(const DriveSettings& drive)
        : files(platform::dos::DriveMap(drive.driveC, drive.namedPasswordFile)) {}
    platform::dos::DosFiles files;
    platform::dos::SystemClock clock;
    platform::dos::SeededRandom random;
};

}  // namespace noctivor::app::settings
