// Win32 error codes said as the errno values the rest of the program knows,
// so that the DOS messages and the notes after a run are one for every host.
#pragma once

#include <cstdint>

#include "platform/host/files/errno_values.h"

namespace noctivor::platform::host {

int ErrnoForWindowsError(std::uint32_t error);

}  // namespace noctivor::platform::host
