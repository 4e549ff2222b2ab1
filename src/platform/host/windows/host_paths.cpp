#include "platform/host/files/host_paths.h"

namespace noctivor::platform::host::files {
namespace {

// Windows takes either slash.
constexpr const char* kSeparators = "/\\";

}  // namespace

std::string PathIn(const std::string& folder, const std::string& name) {
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
    return folder + '\\' + name;
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1);
    // "C:\x" is in "C:\", the drive's root; "C:" alone is another folder.
    if (slash == 2 && path[1] == ':') return path.substr(0, 3);
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of(kSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A save replaces the name itself; Windows' links are the system's to follow.
std::string FinalLinkTarget(const std::string& path) { return path; }

}  // namespace noctivor::platform::host::files
