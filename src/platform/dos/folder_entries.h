// What a folder holds, as the drive map reads it: each host system in its
// own way (one folder each), Windows with its wide names.
#pragma once

#include <string>
#include <vector>

namespace noctivor::platform::dos {

// The names in `folder`; none when it cannot be read.
std::vector<std::string> NamesIn(const std::string& folder);

// Whether anything stands at `path`, a link that leads nowhere too.
bool AnythingAt(const std::string& path);

}  // namespace noctivor::platform::dos
