// The run-time library's messages for what the operating system reports.
#pragma once

#include <string>

namespace noctivor::platform::dos {

enum class FileAccess { kLoading, kSaving };

// The message for an errno from opening, reading or writing the password file.
// `fileExists` tells "Too many files" (a new file that cannot be created) from
// "Disk full" when the file system has no room left.
std::string DosMessageForErrno(int error, FileAccess access, bool fileExists);

}  // namespace noctivor::platform::dos
