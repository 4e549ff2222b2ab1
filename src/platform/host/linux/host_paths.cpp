#include "platform/host/files/host_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace noctivor::platform::host::files {

std::string PathIn(const std::string& folder, const std::string& name) { return folder + '/' + name; }

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FinalLinkTarget(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        char buffer[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), buffer, sizeof buffer - 1);
        if (length < 0) return current;
        const std::string link(buffer, static_cast<std::size_t>(length));
        current = (!link.empty() && link[0] == '/') ? link : DirectoryOf(current) + "/" + link;
    }
    return current;  // a loop of links; opening it reports the error
}

}  // namespace noctivor::platform::host::files
