// Maps DOS paths such as "C:\DUSKVEIL.CFG" onto the host file system.
#pragma once

#include <optional>
#include <string>

#include "shared/byte_string.h"

namespace noctivor::platform::dos {

class DriveMap {
public:
    // `driveC` is the host directory that stands for the root of drive C:.
    // `namedFile` is a name in that directory which the user named: the file
    // its DOS name means where it exists, whatever other spellings exist, and
    // the name a new file gets where no spelling exists.
    explicit DriveMap(std::string driveC, std::string namedFile = {})
        : driveC_(std::move(driveC)), namedFile_(std::move(namedFile)) {}

    // The host path for a DOS path, or nothing for a drive that is not mapped.
    // DOS names ignore case: an existing entry whose name differs only in case
    // is the same file and keeps its own spelling.
    std::optional<std::string> HostPath(const ByteString& dosName) const;

    const std::string& driveC() const { return driveC_; }
    // Drive C: is a disk image: a regular file stands at its name (a folder,
    // or nothing yet, is the host folder kind of drive).
    bool IsImage() const;

private:
    std::string driveC_;
    std::string namedFile_;
};

// Whether two names are one to DOS, which ignores the case of letters.
bool SameDosName(const std::string& a, const std::string& b);

}  // namespace noctivor::platform::dos
