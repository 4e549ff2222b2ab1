#include "app/settings/run_settings.h"

#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <pwd.h>
#endif

#include "app/settings/file_question.h"
#include "app/settings/permutation_setting.h"
#include "app/settings/remembered_drive.h"
#include "app/settings/run_title.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/folder_entries.h"
#include "platform/dos/image_drive.h"
#include "platform/host/files/host_paths.h"
#include "shared/quoted_text.h"
#include "store/password_store.h"

namespace noctivor::app::settings {

std::optional<std::string> HomeDirectoryFromUserDatabase(const std::string& user) {
#ifdef _WIN32
    // Windows has no home of another user to look up; the user's own is the profile.
    const char* profile = std::getenv("USERPROFILE");
    if (!user.empty() || profile == nullptr) return std::nullopt;
    return std::string(profile);
#else
    const passwd* entry = user.empty() ? getpwuid(getuid()) : getpwnam(user.c_str());
    if (entry == nullptr || entry->pw_dir == nullptr) return std::nullopt;
    return std::string(entry->pw_dir);
#endif
}

std::string ExpandTilde(const std::string& path, const Environment& environment, const HomeDirectoryOf& homeOf) {
    if (path.empty() || path[0] != '~') return path;
    const auto slash = path.find('/');
    const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string rest = slash == std::string::npos ? "" : path.substr(slash);
    std::optional<std::string> home;
    if (user.empty()) home = environment.Get("HOME");
    if (!home || home->empty()) home = homeOf(user);
    if (!home) return path;
    // "~/x" with a home of "/" is "/x", as the shell gives it.
    if (*home == "/" && !rest.empty()) return rest;
    return *home + rest;
}

std::optional<std::string> FirstFileRefusal(const std::string& passwordPath) {
    if (!platform::dos::AnythingAt(passwordPath)) return std::nullopt;
    return "--create makes a first password file, and " + Quoted(passwordPath) +
           " is there already; run noctivor without --create to change its password";
}

std::optional<std::string> FirstFileRefusalInImage(const std::string& image, const std::string& dosName) {
    if (!platform::dos::ImageHoldsFile(image, dosName)) return std::nullopt;
    return "--create makes a first password file, and the disk image " + Quoted(image) + " holds " + dosName +
           " already; run noctivor without --create to change its password";
}

std::string DefaultDriveC(const Environment& environment) {
#ifdef _WIN32
    // The user's own programs' data, as Windows keeps it.
    const std::string localAppData = environment.Get("LOCALAPPDATA").value_or("");
    if (!localAppData.empty()) return localAppData + "\\noctivor";
#endif
    const std::string xdgDataHome = environment.Get("XDG_DATA_HOME").value_or("");
    if (!xdgDataHome.empty() && xdgDataHome[0] == '/') return xdgDataHome + "/noctivor";
    const std::string home = environment.Get("HOME").value_or("");
    if (!home.empty()) return home + "/.local/share/noctivor";
    return "./noctivor";
}

namespace {

// Drive C: for PATH: a DUSKVEIL.CFG in any case stands for its folder, a
// folder or a disk image is drive C:, a path that is not there a folder; any
// other file is refused, why in `problem`.
DriveSettings DriveAtPath(const std::string& path, std::string& problem) {
    DriveSettings drive;
    const std::string name = platform::host::files::NameOf(path);
    struct stat info {};
    if (platform::dos::SameDosName(name, "DUSKVEIL.CFG")) {
        drive.driveC = platform::host::files::DirectoryOf(path);
        drive.namedPasswordFile = name;
    } else if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        drive.driveC = path;
    } else if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        // A disk image whose volume is drive C:; any other file is refused here.
        if (const auto notAnImage = platform::dos::NotADiskImage(path)) {
            problem = QuotedAlways(path) +
                      " is neither a folder, a password file named DUSKVEIL.CFG nor a disk image (" + *notAnImage + ")";
        } else {
            drive.driveC = path;
        }
    } else if (platform::dos::AnythingAt(path)) {
        problem = QuotedAlways(path) + " is neither a folder, a password file named DUSKVEIL.CFG nor a disk image";
    } else {
        drive.driveC = path;
    }
    return drive;
}

// Drive C:'s folder and the file PATH named; a PATH that names neither is
// refused, why in `problem`.
DriveSettings DriveFor(const CommandLine& line, const Environment& environment, const HomeDirectoryOf& homeOf,
                       std::string& problem) {
    if (line.path) return DriveAtPath(*line.path, problem);
    std::optional<std::string> named = line.driveC;
    if (!named) {
        const std::optional<std::string> variable = environment.Get("NOCTIVOR_DRIVE_C");
        if (variable && !variable->empty()) named = variable;
    }
    DriveSettings drive;
    drive.driveC = named ? ExpandTilde(*named, environment, homeOf) : DefaultDriveC(environment);
    return drive;
}

// A DUSKVEIL.CFG in `driveC`'s folder (any spelling), or `driveC` a disk image.
bool HoldsPasswordFile(const std::string& driveC) {
    const platform::dos::DriveMap drive(driveC);
    if (drive.IsImage()) return true;
    struct stat info {};
    const auto path = drive.HostPath(store::kPasswordFileName);
    return path && stat(path->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Where nothing names drive C:, the folder remembered or the question
// (DriveStepFor decides); `named` and `desktop` as the line and the
// environment say.
void LookForDriveC(RunSettings& settings, bool named, bool desktop) {
    const std::vector<DisplayKind>& candidates = settings.backend.display.candidates;
    const std::optional<std::string> remembered =
        settings.rememberedDriveFile ? ReadRememberedDrive(*settings.rememberedDriveFile) : std::nullopt;
    DriveLookup lookup;
    lookup.named = named;
    lookup.create = settings.create;
    lookup.desktop = desktop;
    lookup.windowFirst = !candidates.empty() && candidates.front() == DisplayKind::kWindow;
    lookup.rememberedHasFile = remembered && HoldsPasswordFile(*remembered);
    lookup.defaultHasFile = HoldsPasswordFile(settings.backend.drive.driveC);
    switch (DriveStepFor(lookup)) {
        case DriveStep::kAsGiven:
            return;
        case DriveStep::kRemembered:
            UseDrive(settings, {*remembered, {}, DriveOrigin::kRemembered});
            return;
        case DriveStep::kAsk:
            break;
    }
    // The chooser opens in the default folder where it is there, else at home.
    const std::string& driveC = settings.backend.drive.driveC;
    struct stat info {};
    const bool folder = stat(driveC.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    settings.askForFileIn = folder ? driveC : (settings.home.empty() ? "/" : settings.home);
}

std::string RefusedLine(const std::string& problem) { return "noctivor: " + problem + "\nTry 'noctivor --help'."; }

}  // namespace

void UseDrive(RunSettings& settings, DriveSettings drive) {
    BackendSettings& backend = settings.backend;
    backend.drive = std::move(drive);
    backend.window.title = backend.terminal.title = RunTitle(backend.drive, settings.home);
}

std::optional<DriveSettings> ChosenDrive(const std::string& chosen, std::string& refusal) {
    std::string problem;
    DriveSettings drive = DriveAtPath(chosen, problem);
    if (!problem.empty()) {
        refusal = RefusedLine(problem);
        return std::nullopt;
    }
    drive.driveOrigin = DriveOrigin::kChosen;
    return drive;
}

RunSettings SettingsOfThisProcess(const CommandLine& line) {
    return SettingsForRun(line, ReadProcessEnvironment(), HomeDirectoryFromUserDatabase);
}

std::string PasswordFileHostPath(const DriveSettings& drive) {
    const platform::dos::DriveMap drives(drive.driveC, drive.namedPasswordFile);
    // A disk image holds it inside: the notes name the image.
    if (drives.IsImage()) return drive.driveC;
    // Its name is on drive C: and stays inside it, so there always is one.
    return drives.HostPath(store::kPasswordFileName).value();
}

RunSettings SettingsForRun(const CommandLine& line, const Environment& environment, const HomeDirectoryOf& homeOf) {
    RunSettings settings;
    settings.quiet = line.quiet;
    settings.create = line.create;
    BackendSettings& backend = settings.backend;
    backend.display = ChooseDisplay(line.display, environment);
    backend.consoleIsTerminal = environment.stdinIsTerminal && environment.stdoutIsTerminal;
    settings.notes = {environment.stderrIsTerminal, WindowVideoDrivers(environment)};
    settings.refusalWindowNamed = backend.display.Names(DisplayKind::kWindow);
    // The first refusal is the one said.
    const auto refuse = [&settings](std::string note) {
        if (settings.refusal.empty()) settings.refusal = std::move(note);
    };
    if (line.request == CommandLine::Request::kRefused) refuse(RefusedLine(line.problem));

    std::string problem;
    backend.drive = DriveFor(line, environment, homeOf, problem);
    if (!problem.empty()) refuse(RefusedLine(problem));

    std::string permutationRefusal;
    settings.permutation = ReadPermutationText(environment.Get("NOCTIVOR_PERMUTATION_TEXT"), permutationRefusal);
    if (!settings.permutation) refuse(permutationRefusal);
    if (line.create && settings.refusal.empty()) {
        const std::string passwordPath = PasswordFileHostPath(backend.drive);
        const bool image = platform::dos::DriveMap(backend.drive.driveC).IsImage();
        if (const auto refusal = image ? FirstFileRefusalInImage(passwordPath, store::kPasswordFileName)
                                       : FirstFileRefusal(passwordPath)) {
            refuse("noctivor: " + *refusal);
        }
    }
    if (!backend.display.problem.empty()) refuse("noctivor: " + backend.display.problem);

    settings.home = environment.Get("HOME").value_or("");
    settings.rememberedDriveFile = RememberedDriveFile(environment);
    backend.headless.screenshotsFolder = environment.Get("NOCTIVOR_SCREENSHOTS").value_or("");
    backend.window.videoDrivers = settings.notes.videoDrivers;
    backend.window.chooser = {environment.Get("PATH").value_or(""), environment.Get("XDG_CURRENT_DESKTOP").value_or(""),
                              environment.Get("DBUS_SESSION_BUS_ADDRESS").value_or(""),
                              environment.Get("XDG_RUNTIME_DIR").value_or("")};
    backend.terminal = TerminalSettingsFrom(environment);
    backend.terminal.named = backend.display.Names(DisplayKind::kTerminal);
    backend.window.title = backend.terminal.title = RunTitle(backend.drive, settings.home);
    std::string refusal;
    if (const auto colours = ReadTerminalColours(environment.Get("NOCTIVOR_TERMINAL_COLOURS"), refusal)) {
        backend.terminal.colours = *colours;
    } else {
        refuse("noctivor: " + refusal);
    }
    if (const auto graphics = ReadTerminalGraphics(environment.Get("NOCTIVOR_TERMINAL_GRAPHICS"), refusal)) {
        backend.terminal.graphics = *graphics;
    } else {
        refuse("noctivor: " + refusal);
    }
    if (settings.refusal.empty()) {
        const bool named = line.driveC || line.path || !environment.Get("NOCTIVOR_DRIVE_C").value_or("").empty();
        LookForDriveC(settings, named, WindowIsOnADesktop(environment));
    }
    return settings;
}

}  // namespace noctivor::app::settings
