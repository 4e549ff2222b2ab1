# Sourced by the X tests in tests/runs/ and by the window benchmark: a virtual
# X server. Expects $work (a scratch folder) and a cleanup that kills
# $xvfb_pid when it is set.
#   start_xvfb WIDTHxHEIGHT  starts one at 24 bits, sets xvfb_pid and exports
#                            DISPLAY; returns 1 when it did not start
#   stop_xvfb                ends it and waits for it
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
