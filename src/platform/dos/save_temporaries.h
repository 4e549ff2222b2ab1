// The temporary files of saves: each run writes its own, named after the
// target, its process and a count, created with O_EXCL and held under flock
// for as long as the run lives. One whose flock can be taken belongs to a run
// that is gone and may be cleared; one that a live run holds never is.
#pragma once

#include <string>

namespace noctivor::platform::dos {

// The beginning of every temporary name for `targetName` (a name, not a path).
std::string TemporaryPrefixFor(const std::string& targetName);

// Creates and locks a fresh temporary file in the directory `directory`,
// stepping past names that are taken (by anything: a file, a directory).
// Returns the descriptor and sets `name`, or returns -1 with errno set.
int CreateTemporary(int directory, const std::string& targetName, std::string& name);

// Removes the temporary files of `targetName` whose runs are gone. Only
// regular files are touched; a directory or a link squatting on such a name,
// or a file this user cannot open, stays as it is.
void ClearAbandonedTemporaries(int directory, const std::string& targetName);

}  // namespace noctivor::platform::dos
