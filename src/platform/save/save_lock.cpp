#include "platform/save/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/host/stop_signals.h"

namespace noctivor::platform::save {

std::string SaveLock::LockFileNameFor(const std::string& targetName) { return "." + targetName + ".noctivor.lock"; }

int SaveLock::Open(const std::string& directory, const std::string& name) {
    Close();
    name_ = name;
    lockName_ = LockFileNameFor(name);
    directory_ = host::UniqueDescriptor(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory_.valid() ? 0 : errno;
}

int SaveLock::Lock() {
    holder_.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    int removedMeanwhile = 0;
    for (;;) {
        host::StopSignals::EndRunIfPending();
        int error = 0;
        const Attempt attempt = TryOnce(error);
        // Removed by the run that let it go, so free: take the next one at
        // once, past the deadline too, but not forever for one that someone
        // keeps removing.
        if (attempt == Attempt::kAgain &&
            (++removedMeanwhile < kRemovedAttempts || std::chrono::steady_clock::now() < deadline)) {
            continue;
        }
        if (attempt == Attempt::kLocked) return 0;
        if (attempt == Attempt::kFailed) return error;
        if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool SaveLock::MayUse(const struct stat& lockFile) const {
    if (!S_ISREG(lockFile.st_mode) || lockFile.st_nlink != 1) return false;
    if (lockFile.st_uid == geteuid()) return true;
    // Root saving another user's file shares the lock with that user's runs.
    struct stat target {};
    return geteuid() == 0 && fstatat(directory_.get(), name_.c_str(), &target, 0) == 0 &&
           lockFile.st_uid == target.st_uid;
}

SaveLock::Attempt SaveLock::TryOnce(int& error) {
    // O_NONBLOCK keeps a fifo put there from stalling the open.
    host::UniqueDescriptor file(
        openat(directory_.get(), lockName_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat opened {};
    if (!file.valid()) {
        error = errno;
        struct stat named {};
        if (fstatat(directory_.get(), lockName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            (error == ELOOP || error == EACCES || error == ENXIO || error == EISDIR) && !MayUse(named)) {
            stranger_ = {named.st_uid, S_ISREG(named.st_mode) && named.st_nlink == 1};
            error = EPERM;
        }
        return Attempt::kFailed;
    }
    if (fstat(file.get(), &opened) != 0) {
        error = errno;
        return Attempt::kFailed;
    }
    // Opened just as the run that held it removed it: no one's plant, only gone.
    if (S_ISREG(opened.st_mode) && opened.st_nlink == 0) return Attempt::kAgain;
    if (!MayUse(opened)) {
        // Made by someone else: trusting it would let them hold every save.
        stranger_ = {opened.st_uid, S_ISREG(opened.st_mode) && opened.st_nlink == 1};
        error = EPERM;
        return Attempt::kFailed;
    }
    if (opened.st_uid == geteuid()) {
        // Root's lock file for another user's file is that user's, so that
        // their runs can open it, even one root's killed run left behind.
        struct stat target {};
        if (geteuid() == 0 && fstatat(directory_.get(), name_.c_str(), &target, 0) == 0 && target.st_uid != 0) {
            // A file system without owners (FAT through FUSE) refuses it; the
            // lock works all the same, and another user's run is told whose it is.
            [[maybe_unused]] const int refused = fchown(file.get(), target.st_uid, static_cast<gid_t>(-1));
        }
        // 0600 whatever the umask: the next run must be able to open it.
        if ((opened.st_mode & 07777) != 0600) fchmod(file.get(), 0600);
    }
    if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = errno;
            return Attempt::kFailed;
        }
        holder_ = FlockHolderOf(opened);
        return Attempt::kBusy;
    }
    locked_ = std::move(file);
    if (StillNamed()) return Attempt::kLocked;
    locked_.Reset();
    return Attempt::kAgain;
}

bool SaveLock::StillNamed() const {
    struct stat locked {};
    struct stat named {};
    return fstat(locked_.get(), &locked) == 0 &&
           fstatat(directory_.get(), lockName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

void SaveLock::Unlock() {
    if (!locked_.valid()) return;
    // Removed while still locked, so that no run locks a name about to go.
    if (StillNamed()) unlinkat(directory_.get(), lockName_.c_str(), 0);
    flock(locked_.get(), LOCK_UN);
    locked_.Reset();
}

void SaveLock::Close() {
    Unlock();
    directory_.Reset();
}

}  // namespace noctivor::platform::save
