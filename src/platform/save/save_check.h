// Whether a save can be made at all, asked before the run asks for anything,
// as passwd refuses before it asks: the file replaceable by this user, its
// folder writable, the disk not write-protected. Only what the save itself
// would refuse for certain counts; where the system answers nothing certain
// (a file system without Unix permissions answers yes to all) the save goes
// ahead and says for itself what stopped it.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/save/save_failure.h"

namespace noctivor::platform::save {

// Why this user may not replace the existing file `target` (its `info`): no
// write bit at all, which is read-only as with DOS's attribute and holds for
// root too, or the system's refusal. 0 when it may; a write-protected disk is
// the folder's answer, since the save writes there first.
int ReplaceRefusal(const std::string& target, const struct stat& info);

// The failure the save of `path` would meet at its start, or nothing.
// `firstFile`: the save makes the file, which must not be there yet. A file
// that is not there (or a first one that is) is no answer here: reading it,
// or the refusal of a first file, says that better.
std::optional<SaveFailure> SaveWouldFail(const std::string& path, bool firstFile);

}  // namespace noctivor::platform::save
