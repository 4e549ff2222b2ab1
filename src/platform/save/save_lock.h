// The lock that keeps two saves of one file apart: flock(2) on a lock file
// beside it, made 0600 by the user who saves and removed when the lock is let
// go. Only those who may write the folder can make it, and only its owner can
// open it, so whoever may merely read the folder or the file cannot stop a
// save (a flock needs no more than a descriptor open for reading, and so
// would one on the folder or on the file itself). It dies with its process,
// so a run killed while saving never blocks the next one: the next run takes
// the file it left over.
//
// A lock file belongs to the run that made it (O_EXCL), and to the user whose
// new files the file system shows with its owner (sshfs, ntfs-3g and exFAT
// show one owner for every file). Another user's that no process holds is
// stale and stepped around: moved away and a fresh one made, the lock then
// taken counting only while no one holds the old one. Another user's that
// cannot be moved, of a user who could not replace the password file anyway
// (a sticky folder such as /tmp, neither theirs nor the file), is passed
// over for the next name of a short row (NAME.lock.1, .2 ...), which every
// run walks alike and checks again once it holds its own.
#pragma once

#include <bitset>
#include <optional>
#include <string>

#include "platform/host/files/unique_descriptor.h"
#include "platform/save/lock_holder.h"

namespace noctivor::platform::save {

class SaveLock {
public:
    // How long a save waits for another run to finish its own.
    static constexpr int kWaitMilliseconds = 1500;
    // How many lock files, each removed as it was opened, a save tries after the wait.
    static constexpr int kRemovedAttempts = 8;
    // How many names the row of lock files has.
    static constexpr int kLockNames = 16;

    // The lock file's name for saves of `targetName`.
    static std::string LockFileNameFor(const std::string& targetName);

    // Opens `directory`, which holds (or is to hold) `name`, unlocked.
    // Returns 0 or the errno of the failure.
    int Open(const std::string& directory, const std::string& name);
    // Takes the lock, waiting up to kWaitMilliseconds (a stop signal ends the
    // wait and the run). Returns 0, or the errno of the failure: EWOULDBLOCK
    // when another run held the lock throughout (holder() then says who, if
    // that could be found out), EPERM when something not this user's own
    // stands at the lock file's name (stranger() says whose).
    int Lock();
    void Unlock();
    // Unlocks and closes.
    void Close();

    // The directory, for the *at calls of the save; -1 when not open.
    int descriptor() const { return directory_.get(); }
    const std::optional<LockHolder>& holder() const { return holder_; }
    struct Stranger {
        uid_t owner = 0;
        bool plainFile = true;             // a regular file with one link
        std::optional<LockHolder> holder;  // the process holding it, when one does and /proc says
        std::string name;                  // the lock file's
    };
    const Stranger& stranger() const { return stranger_; }

private:
    enum class Attempt { kLocked, kBusy, kAgain, kFailed, kNextName };
    struct Inode {
        dev_t device;
        ino_t inode;
    };
    Attempt TryOnce(int& error);
    Attempt TryName(const std::string& lockName, int& error);
    Attempt MetAStranger(const std::string& lockName, const struct stat& found, int& error);
    Attempt CheckTheRow(int index);
    bool MayUse(const struct stat& lockFile, bool madeNow);
    bool PassedOver(const struct stat& lockFile);
    std::optional<uid_t> NewFilesOwner();
    bool StepAround(const std::string& lockName, const struct stat& found);
    bool StillNamed() const;
    std::string NameAt(int index) const;
    // The names of the row that the folder lists now; none when it cannot be listed.
    std::optional<std::bitset<kLockNames>> RowNamesListed() const;

    std::string lockName_;
    std::string lockedName_;
    std::optional<uid_t> newFilesOwner_;
    bool ownerProbed_ = false;
    std::optional<Inode> steppedAround_;
    host::files::UniqueDescriptor directory_;
    host::files::UniqueDescriptor locked_;
    std::string name_;
    std::optional<LockHolder> holder_;
    Stranger stranger_;
};

// Holds a SaveLock for as long as it lives.
class LockHeld {
public:
    explicit LockHeld(SaveLock& lock) : lock_(lock) {}
    ~LockHeld() { lock_.Unlock(); }
    LockHeld(const LockHeld&) = delete;
    LockHeld& operator=(const LockHeld&) = delete;

private:
    SaveLock& lock_;
};

}  // namespace noctivor::platform::save
