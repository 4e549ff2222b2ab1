// The lock that keeps two saves of one file apart: flock(2) on a lock file
// beside it, made 0600 by the user who saves and removed when the lock is let
// go. Only those who may write the folder can make it, and only its owner can
// open it, so whoever may merely read the folder or the file cannot stop a
// save (a flock needs no more than a descriptor open for reading, and so
// would one on the folder or on the file itself). It dies with its process,
// so a run killed while saving never blocks the next one: the next run takes
// the file it left over.
#pragma once

#include <optional>
#include <string>

#include "platform/host/unique_descriptor.h"
#include "platform/save/lock_holder.h"

namespace noctivor::platform::save {

class SaveLock {
public:
    // How long a save waits for another run to finish its own.
    static constexpr int kWaitMilliseconds = 1500;
    // How many lock files, each removed as it was opened, a save tries after the wait.
    static constexpr int kRemovedAttempts = 8;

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
        bool plainFile = true;  // a regular file with one link
    };
    const Stranger& stranger() const { return stranger_; }

private:
    enum class Attempt { kLocked, kBusy, kAgain, kFailed };
    Attempt TryOnce(int& error);
    bool MayUse(const struct stat& lockFile) const;
    bool StillNamed() const;

    std::string lockName_;
    host::UniqueDescriptor directory_;
    host::UniqueDescriptor locked_;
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
