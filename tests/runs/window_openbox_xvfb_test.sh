#!/usr/bin/env bash
# Window runs under a window manager (openbox) on a virtual X server, each
# ended by five wrong keys typed with xdotool while every processor is kept
# busy. SDL's wake-up of its event wait, sent over a second connection to the
# server, could reach the server after the run had destroyed its window, and
# Xlib's handler for the error it got ended the run ("X Error of failed
# request: BadWindow", status 1) in about one run in three. Every run must
# end with status 2 and say nothing of X.
# Usage: bash window_openbox_xvfb_test.sh /path/to/noctivor   (exit 77: skipped)
set -uo pipefail
binary=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb xdotool openbox; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh test)"; exit 77; }
done

# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
x_workplace
fail() { echo "FAIL: $*"; exit 1; }
start_xvfb 1280x1024 || fail "Xvfb did not start"
unset WAYLAND_DISPLAY

busy=()
manager=""
stop_all() {
  [ ${#busy[@]} -gt 0 ] && kill "${busy[@]}" 2>/dev/null
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  x_workplace_cleanup
}
trap stop_all EXIT

openbox --sm-disable >/dev/null 2>&1 &
manager=$!
# The manager has taken the screen once it has put its own window up.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  busy+=($!)
done

runs=10
for run in $(seq "$runs"); do
  mkdir -p "$work/drive"
  cp "$root/data/demo/DUSKVEIL.CFG" "$work/drive/DUSKVEIL.CFG"
  NOCTIVOR_DISPLAY=window NOCTIVOR_DRIVE_C="$work/drive" "$binary" --quiet >"$work/out" 2>"$work/err" </dev/null &
  run_pid=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --name '^noctivor' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || fail "run $run: no window appeared: $(cat "$work/err")"
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key --window "$window" x x x x x x x x x x 2>/dev/null
  wait "$run_pid"
  status=$?
  run_pid=""
  [ "$status" -eq 2 ] || fail "run $run of $runs ended with status $status: $(head -3 "$work/err")"
  [ ! -s "$work/err" ] || fail "run $run said: $(head -3 "$work/err")"
done
echo "window under openbox: $runs runs ended by five wrong keys, each with status 2"
