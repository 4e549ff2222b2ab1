#include "platform/save/save_check.h"

#include <unistd.h>

#include <cerrno>

#include "platform/host/files/host_paths.h"
#include "platform/services/failure_places.h"

namespace noctivor::platform::save {

int ReplaceRefusal(const std::string& target, const struct stat& info) {
    if ((info.st_mode & 0222) == 0) return EACCES;
    if (access(target.c_str(), W_OK) != 0 && errno != EROFS) return errno;
    return 0;
}

std::optional<SaveFailure> SaveWouldFail(const std::string& path, bool firstFile) {
    // The save replaces the file its links lead to, and writes beside that one.
    const std::string target = firstFile ? path : host::files::FinalLinkTarget(path);
    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists == firstFile) return std::nullopt;
    if (exists) {
        if (!S_ISREG(info.st_mode)) return std::nullopt;  // the read says what stands there
        if (const int error = ReplaceRefusal(target, info); error != 0)
            return SaveFailure{error, true, services::kPlaceOpenWrite, target, {}};
    }
    const std::string folder = host::files::DirectoryOf(target);
    struct stat folderInfo {};
    if (stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) return std::nullopt;
    // The temporary file is made in the folder and renamed there.
    if (access(folder.c_str(), W_OK | X_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        return SaveFailure{errno, exists, services::kPlaceOpenWrite, target, {}};
    return std::nullopt;
}

}  // namespace noctivor::platform::save
