#include "platform/host/process/private_memory.h"

#include <sys/prctl.h>

namespace noctivor::platform::host::process {

// LeakSanitizer's check at exit traces the process from a thread of its own;
// it makes the process dumpable again for that itself, so sanitizer runs keep
// this too.
bool KeepMemoryPrivate() { return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0; }

}  // namespace noctivor::platform::host::process
