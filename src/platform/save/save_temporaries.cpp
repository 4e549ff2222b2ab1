#include "platform/save/save_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/host/files/unique_descriptor.h"

namespace noctivor::platform::save {
namespace {

constexpr int kNameAttempts = 100;

std::vector<std::string> NamesStartingWith(int directory, const std::string& prefix) {
    std::vector<std::string> names;
    const int copy = dup(directory);
    if (copy < 0) return names;
    DIR* listing = fdopendir(copy);
    if (listing == nullptr) {
        close(copy);
        return names;
    }
    rewinddir(listing);
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    closedir(listing);
    return names;
}

// A whole-file write lock of the open file description: the mark of a live
// run that a Windows run under Wine can see, since Wine makes LockFileEx a
// POSIX lock, which meets this one and no flock. Returns 0 or an errno.
int MarkForWine(int fd) {
#ifdef __EMSCRIPTEN__
    // The web page's folder lives in its own memory, where no Windows run
    // saves: the page is spared the code.
    (void)fd;
    return 0;
#else
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return 0;
    // A file system without such locks has no Wine run's either.
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP || errno == ENOLCK) return 0;
    return errno;
#endif
}

// Whether any process holds a POSIX or open-file-description lock on part
// of the file: a live Windows run under Wine holds one on its temporary file.
// A file system without such locks holds none; an answer that cannot be had
// counts as held.
bool PosixLockHeldOn(int fd) {
#ifdef __EMSCRIPTEN__
    (void)fd;
    return false;
#else
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_GETLK, &whole) != 0)
        return !(errno == EINVAL || errno == ENOSYS || errno == ENOTSUP || errno == ENOLCK);
    return whole.l_type != F_UNLCK;
#endif
}

bool LooksLikeOurTemporary(const struct stat& file, const std::vector<mode_t>& temporaryModes) {
    if (!S_ISREG(file.st_mode) || file.st_nlink != 1 || file.st_uid != geteuid()) return false;
    for (const mode_t mode : temporaryModes) {
        if ((file.st_mode & 07777) == (mode & 07777)) return true;
    }
    return false;
}

}  // namespace

std::string TemporaryPrefixFor(const std::string& targetName) { return "." + targetName + ".noctivor-"; }

int CreateTemporary(int directory, const std::string& targetName, std::string& name) {
    const std::string stem = TemporaryPrefixFor(targetName) + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = stem + std::to_string(attempt);
        const int fd = openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // a name squatted on, or left by an earlier run of this pid
            return -1;
        }
        // Held for the life of the run: the marks that it is not abandoned,
        // one for the runs of this program and one for Windows runs under Wine.
        const int error = flock(fd, LOCK_EX | LOCK_NB) != 0 ? errno : MarkForWine(fd);
        if (error == EWOULDBLOCK || error == EAGAIN || error == EACCES) {
            close(fd);  // a run clearing leftovers took it for one and removes it
            continue;
        }
        if (error != 0) {
            unlinkat(directory, name.c_str(), 0);
            close(fd);
            errno = error;
            return -1;
        }
        // A run clearing leftovers may have taken it for one between the
        // create and the flock: then the name is gone, and the next one is tried.
        struct stat opened {};
        struct stat named {};
        if (fstat(fd, &opened) == 0 && fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            return fd;
        }
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

void ClearAbandonedTemporaries(int directory, const std::string& targetName, const std::vector<mode_t>& temporaryModes,
                               const std::string& ownName) {
    for (const std::string& name : NamesStartingWith(directory, TemporaryPrefixFor(targetName))) {
        if (name == ownName) continue;
        struct stat named {};
        // Only a regular file is opened: opening a device or a fifo may do things of its own.
        if (fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !LooksLikeOurTemporary(named, temporaryModes)) {
            continue;
        }
        const host::files::UniqueDescriptor file(
            openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file.valid()) continue;
        struct stat opened {};
        if (fstat(file.get(), &opened) != 0 || !LooksLikeOurTemporary(opened, temporaryModes)) continue;
        if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a live run holds it
        if (PosixLockHeldOn(file.get())) continue;                // a live Windows run under Wine
        // Remove the name only while it still is the file whose lock was taken.
        if (fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) unlinkat(directory, name.c_str(), 0);
    }
}

}  // namespace noctivor::platform::save
