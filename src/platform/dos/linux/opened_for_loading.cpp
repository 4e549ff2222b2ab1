#include "platform/dos/opened_for_loading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/files/host_paths.h"

namespace noctivor::platform::dos {

OpenedForLoading OpenForLoading(const std::string& path, save::LoadedFile& file) {
    // O_NONBLOCK keeps a fifo put there from stalling the open.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {-1, errno, false};
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A directory (or a device) where the file should be.
        close(fd);
        return {-1, S_ISDIR(info.st_mode) ? EISDIR : 0, true};
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.hostPath = path;
    file.finalPath = host::files::FinalLinkTarget(path);
    struct stat directory {};
    if (stat(host::files::DirectoryOf(file.finalPath).c_str(), &directory) == 0) {
        file.directoryDevice = directory.st_dev;
        file.directoryInode = directory.st_ino;
    }
    file.device = info.st_dev;
    file.inode = info.st_ino;
    file.size = info.st_size;
    file.modified = info.st_mtim;
    return {fd, 0, false};
}

bool DirectoryExists(const std::string& folder) {
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace noctivor::platform::dos
