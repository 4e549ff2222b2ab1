#include "platform/save/save_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <thread>

#include "platform/host/process/stop_signals.h"

namespace noctivor::platform::save {

std::string SaveLock::LockFileNameFor(const std::string& targetName) { return "." + targetName + ".noctivor.lock"; }

int SaveLock::Open(const std::string& directory, const std::string& name) {
    Close();
    name_ = name;
    lockName_ = LockFileNameFor(name);
    directory_ = host::files::UniqueDescriptor(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory_.valid() ? 0 : errno;
}

int SaveLock::Lock() {
    holder_.reset();
    steppedAround_.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    int removedMeanwhile = 0;
    for (;;) {
        host::process::StopSignals::EndRunIfPending();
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

std::string SaveLock::NameAt(int index) const {
    return index == 0 ? lockName_ : lockName_ + "." + std::to_string(index);
}

#ifndef __EMSCRIPTEN__
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

// Names are matched regardless of case, so that a folder that does not tell
// cases apart (vfat, ntfs-3g) shows every name a lookup would find; a name
// with bytes beyond ASCII, which such a folder may fold its own way, is not
// listed but looked up.
std::optional<std::bitset<SaveLock::kLockNames>> SaveLock::RowNamesListed() const {
    if (std::any_of(lockName_.begin(), lockName_.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return std::nullopt;
    }
    const int copy = dup(directory_.get());
    if (copy < 0) return std::nullopt;
    DIR* listing = fdopendir(copy);
    if (listing == nullptr) {
        close(copy);
        return std::nullopt;
    }
    rewinddir(listing);
    std::bitset<kLockNames> listed;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.size() < lockName_.size() || !SameLetters(name.substr(0, lockName_.size()), lockName_)) continue;
        for (int index = 0; index < kLockNames; ++index) {
            if (SameLetters(name, NameAt(index))) listed.set(static_cast<std::size_t>(index));
        }
    }
    closedir(listing);
    return listed;
}
#endif

// What this file system shows as the owner of a file this user makes: the
// user, except where every file shows one owner. Learnt once from a file made
// and removed at once, named as a temporary file is.
std::optional<uid_t> SaveLock::NewFilesOwner() {
    if (ownerProbed_) return newFilesOwner_;
    ownerProbed_ = true;
    const std::string probe = "." + name_ + ".noctivor-" + std::to_string(getpid()) + "-owner";
    const host::files::UniqueDescriptor made(
        openat(directory_.get(), probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!made.valid()) return std::nullopt;
    struct stat info {};
    if (fstat(made.get(), &info) == 0) newFilesOwner_ = info.st_uid;
    unlinkat(directory_.get(), probe.c_str(), 0);
    return newFilesOwner_;
}

bool SaveLock::MayUse(const struct stat& lockFile, bool madeNow) {
    if (!S_ISREG(lockFile.st_mode) || lockFile.st_nlink != 1) return false;
    if (madeNow || lockFile.st_uid == geteuid()) return true;
    // Root saving another user's file shares the lock with that user's runs.
    struct stat target {};
    if (geteuid() == 0 && fstatat(directory_.get(), name_.c_str(), &target, 0) == 0 &&
        lockFile.st_uid == target.st_uid) {
        return true;
    }
    const std::optional<uid_t> mine = NewFilesOwner();
    return mine && lockFile.st_uid == *mine;
}

// A plain file of a user who could neither rename over the password file nor
// make it: in a sticky folder that is not theirs, where the file stands and
// is not theirs either, or in a folder only its owner may write.
bool SaveLock::PassedOver(const struct stat& lockFile) {
    if (!S_ISREG(lockFile.st_mode) || lockFile.st_nlink != 1) return false;
    const uid_t stranger = lockFile.st_uid;
    struct stat folder {};
    if (stranger == 0 || fstat(directory_.get(), &folder) != 0 || folder.st_uid == stranger) return false;
    if ((folder.st_mode & S_ISVTX) != 0) {
        struct stat target {};
        return fstatat(directory_.get(), name_.c_str(), &target, 0) == 0 && target.st_uid != stranger;
    }
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Moves a stale lock file out of the way under a name of this run's own and
// removes it; what it moved is watched once this run holds a fresh one, in
// case its owner took it meanwhile. False when it cannot be moved.
bool SaveLock::StepAround(const std::string& lockName, const struct stat& found) {
    const std::string aside = "." + name_ + ".noctivor-" + std::to_string(getpid()) + "-stale";
    if (renameat(directory_.get(), lockName.c_str(), directory_.get(), aside.c_str()) != 0) return false;
    struct stat moved {};
    if (fstatat(directory_.get(), aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0) moved = found;
    steppedAround_ = Inode{moved.st_dev, moved.st_ino};
    unlinkat(directory_.get(), aside.c_str(), 0);
    return true;
}

SaveLock::Attempt SaveLock::MetAStranger(const std::string& lockName, const struct stat& found, int& error) {
    const bool plain = S_ISREG(found.st_mode) && found.st_nlink == 1;
    const std::optional<bool> held = plain ? FlockHeldOn(found) : std::nullopt;
    if (held == false && StepAround(lockName, found)) return Attempt::kAgain;
    // Made by someone else: trusting it would let them hold every save.
    stranger_ = {found.st_uid, plain, held == true ? FlockHolderOf(found) : std::nullopt, lockName};
    if (PassedOver(found)) return Attempt::kNextName;
    error = EPERM;
    return Attempt::kFailed;
}

SaveLock::Attempt SaveLock::TryOnce(int& error) {
    for (int index = 0; index < kLockNames; ++index) {
        const std::string lockName = NameAt(index);
        const Attempt attempt = TryName(lockName, error);
        if (attempt == Attempt::kNextName) continue;
        if (attempt != Attempt::kLocked) return attempt;
        lockedName_ = lockName;
        const Attempt checked = CheckTheRow(index);
        if (checked != Attempt::kLocked) {
            flock(locked_.get(), LOCK_UN);
            locked_.Reset();
        }
        return checked;
    }
    error = EPERM;  // every name taken by a stranger's file
    return Attempt::kFailed;
}

// Held: but the lock counts only if no run holds what was stepped around,
// every name passed over still is a stranger's to pass over, and no run
// holds a later name of the row (taken while a stranger's file, since
// removed, stood before it).
SaveLock::Attempt SaveLock::CheckTheRow(int index) {
    if (steppedAround_) {
        struct stat old {};
        old.st_dev = steppedAround_->device;
        old.st_ino = steppedAround_->inode;
        if (FlockHeldOn(old) != false) {
            holder_ = FlockHolderOf(old);
            return Attempt::kBusy;
        }
    }
    // One listing says which names stand: on tmpfs each lookup of a missing
    // name costs about as much as listing a small folder. A listed name is
    // looked up all the same, and one gone meanwhile counts as missing.
#ifdef __EMSCRIPTEN__
    // The web page's folder lives in its own memory, where no other run
    // makes lock files: its row is looked up, and the page is spared the code.
    constexpr std::optional<std::bitset<kLockNames>> listed;
#else
    const std::optional<std::bitset<kLockNames>> listed = RowNamesListed();
#endif
    for (int other = 0; other < kLockNames; ++other) {
        if (other == index) continue;
        struct stat named {};
        const bool missing = (listed && !listed->test(static_cast<std::size_t>(other))) ||
                             fstatat(directory_.get(), NameAt(other).c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0;
        if (missing) {
            if (other < index) return Attempt::kAgain;  // gone: the row is walked afresh
            continue;
        }
        if (other < index && (MayUse(named, false) || !PassedOver(named))) return Attempt::kAgain;
        if (other > index && FlockHeldOn(named) != false && !PassedOver(named)) {
            holder_ = FlockHolderOf(named);
            return Attempt::kBusy;
        }
    }
    return Attempt::kLocked;
}

SaveLock::Attempt SaveLock::TryName(const std::string& lockName, int& error) {
    // O_NONBLOCK keeps a fifo put there from stalling the open. A file this
    // run makes is its own, whatever owner the file system shows.
    constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    bool madeNow = true;
    host::files::UniqueDescriptor file(openat(directory_.get(), lockName.c_str(), kFlags | O_CREAT | O_EXCL, 0600));
    if (!file.valid() && errno == EEXIST) {
        madeNow = false;
        file = host::files::UniqueDescriptor(openat(directory_.get(), lockName.c_str(), kFlags));
        if (!file.valid() && errno == ENOENT) return Attempt::kAgain;  // let go of meanwhile
    }
    struct stat opened {};
    if (!file.valid()) {
        error = errno;
        struct stat named {};
        if (fstatat(directory_.get(), lockName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            (error == ELOOP || error == EACCES || error == ENXIO || error == EISDIR) && !MayUse(named, false)) {
            return MetAStranger(lockName, named, error);
        }
        return Attempt::kFailed;
    }
    if (fstat(file.get(), &opened) != 0) {
        error = errno;
        return Attempt::kFailed;
    }
    // Opened just as the run that held it removed it: no one's plant, only gone.
    if (S_ISREG(opened.st_mode) && opened.st_nlink == 0) return Attempt::kAgain;
    if (!MayUse(opened, madeNow)) return MetAStranger(lockName, opened, error);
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
    // The Windows program under Wine locks with LockFileEx, which Wine makes
    // a POSIX lock that no flock meets: an open-file-description lock does.
    // It goes with the descriptor, so Unlock needs nothing more.
    struct flock posix {};
    posix.l_type = F_WRLCK;
    posix.l_whence = SEEK_SET;
    if (fcntl(file.get(), F_OFD_SETLK, &posix) != 0) {
        if (errno == EAGAIN || errno == EACCES || errno == EINTR) return Attempt::kBusy;
        // A file system without such locks has no Wine run's either.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != ENOLCK) {
            error = errno;
            return Attempt::kFailed;
        }
    }
    locked_ = std::move(file);
    lockedName_ = lockName;
    if (StillNamed()) return Attempt::kLocked;
    locked_.Reset();
    return Attempt::kAgain;
}

bool SaveLock::StillNamed() const {
    struct stat locked {};
    struct stat named {};
    return fstat(locked_.get(), &locked) == 0 &&
           fstatat(directory_.get(), lockedName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

void SaveLock::Unlock() {
    if (!locked_.valid()) return;
    // Removed while still locked, so that no run locks a name about to go.
    if (StillNamed()) unlinkat(directory_.get(), lockedName_.c_str(), 0);
    flock(locked_.get(), LOCK_UN);
    locked_.Reset();
}

void SaveLock::Close() {
    Unlock();
    directory_.Reset();
}

}  // namespace noctivor::platform::save
