#include "app/settings/remembered_drive.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/files/host_paths.h"
#endif

namespace noctivor::app::settings {
namespace {

#ifndef _WIN32
constexpr std::size_t kMostBytesRead = 4096;
#endif

// A path that names the same place from any working folder: on Windows a
// drive's root ("C:\", "c:/") or a UNC share ("\\server\share").
bool IsAbsolute(const std::string& path) {
#ifdef _WIN32
    const auto slash = [](char c) { return c == '\\' || c == '/'; };
    const bool letter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (letter && path[1] == ':' && slash(path[2])) return true;
    return path.size() >= 2 && slash(path[0]) && slash(path[1]);
#else
    return !path.empty() && path[0] == '/';
#endif
}

bool HasControlBytes(const std::string& text) {
    for (char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F) return true;
    }
    return false;
}

#ifndef _WIN32
// Makes `folder` and those above it that are missing.
bool MakeFolders(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    const std::string parent = platform::host::files::DirectoryOf(folder);
    if (parent != folder && !parent.empty() && !MakeFolders(parent)) return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}
#endif

}  // namespace

std::optional<std::string> RememberedDriveFile(const Environment& environment) {
#ifdef _WIN32
    // Where Windows programs keep a user's settings; not %LOCALAPPDATA%\noctivor,
    // which is the default drive C: and would show the file to DOS programs.
    const std::string appData = environment.Get("APPDATA").value_or("");
    if (IsAbsolute(appData)) return appData + "\\noctivor\\drive-c";
    return std::nullopt;
#else
    const std::string configHome = environment.Get("XDG_CONFIG_HOME").value_or("");
    if (!configHome.empty() && configHome[0] == '/') return configHome + "/noctivor/drive-c";
    const std::string home = environment.Get("HOME").value_or("");
    if (!home.empty() && home[0] == '/') return home + "/.config/noctivor/drive-c";
    return std::nullopt;
#endif
}

std::optional<std::string> RememberedDriveOf(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
#ifdef _WIN32
    // A line end as Windows' editors write it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
#endif
    if (!IsAbsolute(line) || HasControlBytes(line)) return std::nullopt;
    return line;
}

#ifdef _WIN32
std::string RememberedDriveText(const std::string& folder) { return folder + "\r\n"; }
#else
std::string RememberedDriveText(const std::string& folder) { return folder + "\n"; }

// Windows reads and writes it in remembered_drive_windows.cpp.
std::optional<std::string> ReadRememberedDrive(const std::string& file) {
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) return std::nullopt;
    struct stat info {};
    std::string text;
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid()) {
        char buffer[kMostBytesRead];
        const ssize_t length = read(descriptor, buffer, sizeof buffer);
        if (length > 0) text.assign(buffer, static_cast<std::size_t>(length));
    }
    close(descriptor);
    return RememberedDriveOf(text);
}

bool RememberDrive(const std::string& file, const std::string& folder) {
    if (!MakeFolders(platform::host::files::DirectoryOf(file))) return false;
    const std::string temporary = file + ".new";
    unlink(temporary.c_str());  // one left by a run that was cut short
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return false;
    const std::string text = RememberedDriveText(folder);
    const bool written = write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int writeError = errno;
    if (close(descriptor) != 0 || !written || rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = written ? errno : writeError;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    return true;
}

#endif

}  // namespace noctivor::app::settings
