// Who a user is, by name, for the notes that name the owner of a file or
// the user whose program stood in the way.
#pragma once

#include <sys/types.h>

#include <string>

namespace noctivor::platform::host::process {

// A user's login name (quoted where it holds unsafe characters), or their
// number when the user database has no name.
std::string UserName(uid_t uid);

}  // namespace noctivor::platform::host::process
