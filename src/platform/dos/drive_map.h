// Maps DOS paths such as "C:\DUSKVEIL.CFG" onto the host file system.
#pragma once

#include <optional>
#include <string>

#include "shared/byte_string.h"

namespace noctivor::platform::dos {

class DriveMap {
public:
    // `driveC` is the host directory that stands for the root of drive C:.
    explicit DriveMap(std::string driveC) : driveC_(std::move(driveC)) {}

    // The host path for a DOS path, or nothing for a drive that is not mapped.
    // DOS names ignore case: an existing entry whose name differs only in case
    // is the same file and keeps its own spelling.
    std::optional<std::string> HostPath(const ByteString& dosName) const;

    const std::string& driveC() const { return driveC_; }

private:
    std::string driveC_;
};

// The directory part of a host path ("." for a bare name) and the last name in it.
std::string DirectoryOf(const std::string& path);
std::string NameOf(const std::string& path);

// Follows symbolic links from `path` to the name that is to be replaced.
std::string FinalLinkTarget(const std::string& path);

}  // namespace noctivor::platform::dos
