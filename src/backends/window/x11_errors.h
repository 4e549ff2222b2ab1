// X errors that cannot end a run. Xlib's own handler prints an X error and
// exits the process with status 1, and an error can come for no fault of the
// run: while SDL waits for events, each event it takes wakes the wait with an
// event sent to the window over a second connection to the X server, and one
// sent for the fifth wrong key could reach the server after the run had
// destroyed the window on the first (on a loaded machine, under openbox).
// The error came when SDL_Quit closed that connection, having put back the
// handler it found, Xlib's: status 1 instead of 2.
#pragma once

namespace noctivor::backends::window {

// Before SDL's video starts, where an X server is named: loads libX11 (which
// SDL's X11 driver loads anyway) and puts a handler that ignores X errors in
// the place of Xlib's, so that SDL's own handler passes errors on to it and
// SDL_Quit puts it back. SDL keeps handlers of its own around the calls
// whose errors it expects.
void KeepXErrorsFromEndingTheRun();

}  // namespace noctivor::backends::window
