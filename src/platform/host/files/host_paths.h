// Host paths taken apart and followed, as the drive's folder and the save
// need them.
#pragma once

#include <string>

namespace noctivor::platform::host::files {

// The name `name` in the folder `folder`, joined as the host writes paths
// (Windows with '\\'; a folder that ends in a separator, as "C:\\" does,
// takes no second one there).
std::string PathIn(const std::string& folder, const std::string& name);

// The directory part of a host path ("." for a bare name) and the last name in it.
std::string DirectoryOf(const std::string& path);
std::string NameOf(const std::string& path);

// Follows symbolic links from `path` to the name that is to be replaced.
std::string FinalLinkTarget(const std::string& path);

}  // namespace noctivor::platform::host::files
