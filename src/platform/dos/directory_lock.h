// The lock that keeps two saves of one file apart: flock(2) on the directory
// that holds the file. It leaves nothing behind on the disk and dies with its
// process, so a run killed while saving never blocks the next one.
#pragma once

#include <string>

#include "platform/dos/unique_descriptor.h"

namespace noctivor::platform::dos {

class DirectoryLock {
public:
    // How long a save waits for another run to finish its own.
    static constexpr int kWaitMilliseconds = 1500;

    // Opens `directory`, unlocked. Returns 0 or the errno of the failure.
    int Open(const std::string& directory);
    // Takes the lock, waiting up to kWaitMilliseconds (a stop signal ends the
    // wait and the run). Returns 0, or the errno of the failure: EWOULDBLOCK
    // when another run held the lock throughout.
    int Lock();
    void Unlock();
    // Unlocks and closes.
    void Close() {
        directory_.Reset();
        locked_ = false;
    }

    // The directory, for the *at calls of the save; -1 when not open.
    int descriptor() const { return directory_.get(); }

private:
    UniqueDescriptor directory_;
    bool locked_ = false;
};

// Holds a DirectoryLock for as long as it lives.
class LockHeld {
public:
    explicit LockHeld(DirectoryLock& lock) : lock_(lock) {}
    ~LockHeld() { lock_.Unlock(); }
    LockHeld(const LockHeld&) = delete;
    LockHeld& operator=(const LockHeld&) = delete;

private:
    DirectoryLock& lock_;
};

}  // namespace noctivor::platform::dos
