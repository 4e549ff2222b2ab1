// Who a file is on Windows: its volume's serial number, its index on the
// volume, its size and its last write, as the change check compares them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace noctivor::platform::host {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::int64_t size = 0;
    timespec modified{};
    DWORD attributes = 0;
};

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info);
// Of the file or folder at `path`, opened for no more than its attributes.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

}  // namespace noctivor::platform::host
