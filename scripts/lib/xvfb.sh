# shellcheck shell=bash
# Sourced by the X tests in tests/runs/ and by the window benchmark: a virtual
# X server, and the scratch folder and cleanup around it.
#   x_workplace              makes $work, a scratch folder, and at exit ends
#                            $run_pid (the program or terminal under test,
#                            when set) and the server, and removes $work
#   start_xvfb WIDTHxHEIGHT  starts one at 24 bits, sets xvfb_pid and exports
#                            DISPLAY; returns 1 when it did not start
#   stop_xvfb                ends it and waits for it
#   x_message_box            the id of the message box a window run shows
#                            after it, or nothing
#   x_close_message_box      waits up to 20 s for that box and closes it with
#                            a key; returns 1 when none came
x_workplace() {
  work=$(mktemp -d)
  xvfb_pid=""
  run_pid=""
  trap x_workplace_cleanup EXIT
}

x_workplace_cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}

# -noreset: the server would otherwise reset whenever its last client left,
# and refuse the next one for a moment.
start_xvfb() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || return 1
  DISPLAY=":$(head -1 "$work/display")"
  export DISPLAY
}

stop_xvfb() { kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=""; }

# SDL's own box is titled noctivor and has no WM_CLASS; where zenity is
# installed SDL shows zenity's. Searched in the whole tree, since a window
# manager puts each window into a frame of its own.
x_message_box() {
  xwininfo -root -tree | awk '/^ +0x[0-9a-f]+ "noctivor": \((\)|"zenity")/ { print $1; exit }'
}

x_close_message_box() {
  local box=""
  for _ in $(seq 400); do
    box=$(x_message_box)
    [ -n "$box" ] && break
    sleep 0.05
  done
  [ -n "$box" ] || return 1
  xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Return
}
