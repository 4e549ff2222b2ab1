#pragma once

namespace noctivor::platform {

// The console's "Hit any key" wait on a terminal: a short pause, keys typed
// ahead discarded, then one key read without echo. The terminal's settings are
// restored afterwards. A stop signal ends the wait too.
void AwaitKeyOnTerminal(int fd);

}  // namespace noctivor::platform
