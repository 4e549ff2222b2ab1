// Opening the file a run loads, and who it is: each host system says it its
// own way (one folder each), for the change check of a later save.
#pragma once

#include <string>

#include "platform/save/loaded_file.h"

namespace noctivor::platform::dos {

struct OpenedForLoading {
    int fd = -1;            // a descriptor read from the start, or -1
    int error = 0;          // the errno of the failure when fd is -1
    bool notAFile = false;  // opened, but a folder (error EISDIR) or a device: not read
};

// Opens `path` for reading and fills the identity parts of `file`.
OpenedForLoading OpenForLoading(const std::string& path, save::LoadedFile& file);

bool DirectoryExists(const std::string& folder);

}  // namespace noctivor::platform::dos
