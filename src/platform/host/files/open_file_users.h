// The other processes that use a file, from /proc: who has it open for
// writing and who holds a lock on it (a flock, a POSIX or an
// open-file-description lock, as QEMU takes them). Processes of other users
// are seen only by root.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace noctivor::platform::host::files {

struct FileUser {
    pid_t pid = 0;
    std::string command;       // its name as /proc gives it (comm)
    bool writing = false;      // a descriptor open for writing
    bool locking = false;      // a lock on the file
    bool thisProgram = false;  // runs the same program as this process
};

// Every process but this one with a descriptor on the file `device`:`inode`.
std::vector<FileUser> OtherUsersOf(dev_t device, ino_t inode);

// Whether a lock that conflicts with writing is held on the open file `fd`
// by any other open file description (of this process too).
bool LockedAgainstWriting(int fd);

}  // namespace noctivor::platform::host::files
