// The signals a run catches, installed together before the display is taken:
// the stop signals (an orderly end, status 4), the fatal ones (the display
// given back first), a closed output pipe, which must not kill the run
// before the display is restored, and a file size limit, which must not end
// the save (its write fails instead). On Windows the stop signals are the
// console's Ctrl+C, Ctrl+Break and its window closed.
#pragma once

namespace noctivor::platform::host::process {

void CatchRunSignals();

// A closed output pipe only, for a window taken before the rest are caught
// (the file chooser's); Windows has no such signal.
void IgnoreClosedPipes();

}  // namespace noctivor::platform::host::process
