#include "platform/host/files/open_file_users.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/host/files/small_file_text.h"

namespace noctivor::platform::host::files {
namespace {

bool SameFile(const std::string &path, const struct stat &other) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && info.st_dev == other.st_dev && info.st_ino == other.st_ino;
}

std::string CommandOf(const std::string &process) {
    const std::optional<std::string> comm = SmallFileText(process + "/comm");
    if (!comm) return {};
    std::string_view text = *comm;
    return std::string(NextLine(text));
}

// The "dev:ino" a lock line of fdinfo gives: major:minor:inode in hex and
// decimal.
std::string LockKey(dev_t device, ino_t inode) {
    char key[64];
    std::snprintf(key, sizeof key, "%02x:%02x:%lu", major(device), minor(device), static_cast<unsigned long>(inode));
    return key;
}

}  // namespace

std::vector<FileUser> OtherUsersOf(dev_t device, ino_t inode) {
    std::vector<FileUser> users;
    struct stat self {};
    const bool knowSelf = stat("/proc/self/exe", &self) == 0;
    const pid_t me = getpid();
    const std::string lockKey = LockKey(device, inode);
    std::unique_ptr<DIR, int (*)(DIR *)> processes(opendir("/proc"), closedir);
    if (!processes) return users;
    while (const dirent *process = readdir(processes.get())) {
        char *end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        if (end == process->d_name || *end != '\0' || pid <= 0 || pid == me) continue;
        const std::string base = std::string("/proc/") + process->d_name;
        std::unique_ptr<DIR, int (*)(DIR *)> fds(opendir((base + "/fd").c_str()), closedir);
        if (!fds) continue;  // gone, or another user's
        FileUser user;
        user.pid = static_cast<pid_t>(pid);
        bool uses = false;
        while (const dirent *fd = readdir(fds.get())) {
            if (fd->d_name[0] == '.') continue;
            struct stat target {};
            if (stat((base + "/fd/" + fd->d_name).c_str(), &target) != 0 || target.st_dev != device ||
                target.st_ino != inode) {
                continue;
            }
            uses = true;
            const std::string info = SmallFileText(base + "/fdinfo/" + fd->d_name).value_or("");
            std::string_view lines = info;
            while (!lines.empty()) {
                const std::string_view line = NextLine(lines);
                if (line.rfind("flags:", 0) == 0) {
                    // The line ends in a line end or the text's own end, where strtoul stops.
                    const unsigned long flags = std::strtoul(line.data() + 6, nullptr, 8);
                    if ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR) user.writing = true;
                } else if (line.rfind("lock:", 0) == 0 && line.find(lockKey) != std::string_view::npos) {
                    user.locking = true;
                }
            }
        }
        if (!uses) continue;
        user.command = CommandOf(base);
        user.thisProgram = knowSelf && SameFile(base + "/exe", self);
        users.push_back(std::move(user));
    }
    return users;
}

bool LockedAgainstWriting(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) return true;
    lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // POSIX locks of other processes (this one's own never conflict with it).
    return fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

}  // namespace noctivor::platform::host::files
