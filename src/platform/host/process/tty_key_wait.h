#pragma once

namespace noctivor::platform::host::process {

// The console's "Hit any key" wait on a terminal: a short pause, keys typed
// ahead discarded, then one key read without echo, and keys typed on after it
// discarded until the typing pauses. The terminal's settings are restored
// afterwards, by a fatal signal's handler too. A stop signal ends the wait.
void AwaitKeyOnTerminal(int fd);

}  // namespace noctivor::platform::host::process
