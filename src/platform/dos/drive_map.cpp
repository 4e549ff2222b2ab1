#include "platform/dos/drive_map.h"

#include <sys/stat.h>

#include <vector>

#include "platform/dos/folder_entries.h"
#include "platform/host/files/host_paths.h"

namespace noctivor::platform::dos {
namespace {

// The spelling under which `name` exists in `directory`, or `name` itself.
std::string ExistingSpelling(const std::string& directory, const std::string& name) {
    std::string match;
    for (const std::string& candidate : NamesIn(directory)) {
        if (candidate == name) return name;  // the exact spelling wins
        if (match.empty() && SameDosName(candidate, name)) match = candidate;
    }
    return match.empty() ? name : match;
}

}  // namespace

bool SameDosName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperCode(CodeOf(a[i])) != UpperCode(CodeOf(b[i]))) return false;
    }
    return true;
}

bool DriveMap::IsImage() const {
    struct stat info {};
    return stat(driveC_.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> DriveMap::HostPath(const ByteString& dosName) const {
    std::string rest = dosName;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (UpperCode(CodeOf(rest[0])) != 'C') return std::nullopt;
        rest = rest.substr(2);
    }
    std::vector<std::string> parts;
    std::string part;
    for (char ch : rest) {
        if (ch == '\\' || ch == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part.push_back(ch);
        }
    }
    if (!part.empty()) parts.push_back(part);

    std::string path = driveC_;
    for (const std::string& name : parts) {
        if (name == ".") continue;
        if (name == "..") return std::nullopt;  // never leave the drive's directory
        std::string spelling = ExistingSpelling(path, name);
        if (path == driveC_ && !namedFile_.empty() && SameDosName(name, namedFile_)) {
            // The named file, when it is there or when no other spelling is.
            if (AnythingAt(host::files::PathIn(path, namedFile_)) || !AnythingAt(host::files::PathIn(path, spelling)))
                spelling = namedFile_;
        }
        path = host::files::PathIn(path, spelling);
    }
    return path;
}

}  // namespace noctivor::platform::dos
