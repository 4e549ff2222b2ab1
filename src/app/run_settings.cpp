#include "app/run_settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/image_drive.h"
#include "platform/host/host_paths.h"
#include "shared/quoted_text.h"

namespace noctivor::app {

std::optional<std::string> HomeDirectoryFromUserDatabase(const std::string& user) {
    const passwd* entry = user.empty() ? getpwuid(getuid()) : getpwnam(user.c_str());
    if (entry == nullptr || entry->pw_dir == nullptr) return std::nullopt;
    return std::string(entry->pw_dir);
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
    struct stat info {};
    if (lstat(passwordPath.c_str(), &info) != 0) return std::nullopt;
    return "--create makes a first password file, and " + Quoted(passwordPath) +
           " is there already; run noctivor without --create to change its password";
}

std::optional<std::string> FirstFileRefusalInImage(const std::string& image, const std::string& dosName) {
    if (!platform::dos::ImageHoldsFile(image, dosName)) return std::nullopt;
    return "--create makes a first password file, and the disk image " + Quoted(image) + " holds " + dosName +
           " already; run noctivor without --create to change its password";
}

std::string DefaultDriveC(const Environment& environment) {
    const std::string xdgDataHome = environment.Get("XDG_DATA_HOME").value_or("");
    if (!xdgDataHome.empty() && xdgDataHome[0] == '/') return xdgDataHome + "/noctivor";
    const std::string home = environment.Get("HOME").value_or("");
    if (!home.empty()) return home + "/.local/share/noctivor";
    return "./noctivor";
}

RunSettings SettingsForRun(const CommandLine& line, Environment environment, const HomeDirectoryOf& homeOf) {
    RunSettings settings;
    settings.quiet = line.quiet;
    std::optional<std::string> named = line.driveC;
    if (!named) {
        const std::optional<std::string> variable = environment.Get("NOCTIVOR_DRIVE_C");
        if (variable && !variable->empty()) named = variable;
    }
    std::string driveC;
    std::string namedPasswordFile;
    if (line.path) {
        const std::string name = platform::host::NameOf(*line.path);
        struct stat info {};
        if (platform::dos::SameDosName(name, "DUSKVEIL.CFG")) {
            driveC = platform::host::DirectoryOf(*line.path);
            namedPasswordFile = name;
        } else if (stat(line.path->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            driveC = *line.path;
        } else if (stat(line.path->c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            // A disk image whose volume is drive C:; any other file is refused here.
            if (const auto notAnImage = platform::dos::NotADiskImage(*line.path)) {
                settings.problem = QuotedAlways(*line.path) +
                                   " is neither a folder, a password file named DUSKVEIL.CFG nor a disk image (" +
                                   *notAnImage + ")";
            } else {
                driveC = *line.path;
            }
        } else if (lstat(line.path->c_str(), &info) == 0) {
            settings.problem =
                QuotedAlways(*line.path) + " is neither a folder, a password file named DUSKVEIL.CFG nor a disk image";
        } else {
            driveC = *line.path;
        }
    } else if (named) {
        driveC = ExpandTilde(*named, environment, homeOf);
    } else {
        driveC = DefaultDriveC(environment);
    }
    DisplayChoice display = ChooseDisplay(line.display, environment);
    settings.backend =
        BackendSettings{std::move(environment), std::move(driveC), std::move(display), std::move(namedPasswordFile)};
    return settings;
}

}  // namespace noctivor::app
