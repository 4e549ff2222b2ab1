// Who holds a flock(2) on a file, from the kernel's table of locks, so that a
// save that gave up can say whose program stood in its way.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace noctivor::platform::save {

// The process found holding a lock a save waited for in vain.
struct LockHolder {
    pid_t pid = 0;
    uid_t uid = 0;
};

// The process holding a flock on `file`, other than this one, if the kernel
// says; nothing when /proc cannot tell.
std::optional<LockHolder> FlockHolderOf(const struct stat& file);

// Whether a process other than this one holds a flock on `file`; nothing
// when /proc cannot tell.
std::optional<bool> FlockHeldOn(const struct stat& file);

// The holder's entry in /proc/locks text, read apart from the file for tests.
std::optional<pid_t> FlockHolderIn(const std::string& locksTable, const struct stat& file);

}  // namespace noctivor::platform::save
