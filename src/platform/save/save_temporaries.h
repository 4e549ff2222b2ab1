// The temporary files of saves: each run writes its own, named after the
// target, its process and a count, created with O_EXCL and held under flock
// and a whole-file open-file-description lock for as long as the run lives
// (the Windows program under Wine marks its own with LockFileEx, which Wine
// makes a POSIX lock, and looks for the same). One on which neither a flock
// nor a POSIX lock is held belongs to a run that is gone and may be cleared;
// one that a live run of either holds never is, nor is anything that is not
// plainly such a file of this user's own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace noctivor::platform::save {

// The beginning of every temporary name for `targetName` (a name, not a path).
std::string TemporaryPrefixFor(const std::string& targetName);

// Creates and locks a fresh temporary file in the directory `directory`,
// stepping past names that are taken (by anything: a file, a directory).
// Returns the descriptor and sets `name`, or returns -1 with errno set.
int CreateTemporary(int directory, const std::string& targetName, std::string& name);

// Removes the temporary files of `targetName` whose runs are gone: regular
// files with one link, owned by this user, with one of `temporaryModes` (the
// modes a save gives its temporary file), on which no flock or POSIX lock is
// held. Anything else on such a name (another user's file, a hard link to
// some other file, a directory, a link, a file of another mode) stays as it
// is, and so does `ownName`, this run's own.
void ClearAbandonedTemporaries(int directory, const std::string& targetName, const std::vector<mode_t>& temporaryModes,
                               const std::string& ownName);

}  // namespace noctivor::platform::save
