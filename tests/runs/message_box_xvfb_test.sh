#!/usr/bin/env bash
# The message box after a window run, on a virtual X server, as a launcher or
# a file manager starts the program (standard error not a terminal): a save,
# a failure, five wrong keys, refused options and a save that cannot be made
# (said before any window) each show
# the box (SDL's own on X11, or zenity's where it is installed), the run waits until a key closes it and then ends with its status;
# --quiet, a standard error that is a terminal, a headless run and a refusal
# without the window asked for never show one. SDL's X11 box has no WM_CLASS,
# so it is found among the root's children by its title and empty class.
# Usage: bash message_box_xvfb_test.sh /path/to/noctivor   (exit 77: skipped)
set -uo pipefail
binary=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb xdotool xwininfo xlsfonts script timeout; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh test)"; exit 77; }
done

# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
x_workplace
fail() { echo "FAIL: $*"; exit 1; }

start_xvfb 1024x768 || fail "Xvfb did not start"
unset WAYLAND_DISPLAY NOCTIVOR_DISPLAY NOCTIVOR_SDL_VIDEODRIVER NOCTIVOR_DRIVE_C
# SDL's X11 box draws with the server's core fonts.
[ -n "$(xlsfonts -fn '-*-*-medium-r-normal--*-120-*-*-*-*-*-*' 2>/dev/null | head -1)" ] ||
  { echo "skipped: the X server has no core fonts for SDL's message box (xfonts-base, scripts/setup.sh test)"; exit 77; }

message_box() {  # the id of the box: titled noctivor, no WM_CLASS (SDL's own), or zenity's where SDL uses it
  xwininfo -root -children | awk '/^ +0x[0-9a-f]+ "noctivor": \((\)|"zenity")/ { print $1; exit }'
}

fresh_drive() {  # $1: name; a drive C: whose password is DUSK, or empty with "empty"
  rm -rf "${work:?}/$1" && mkdir -p "$work/$1"
  [ "${2:-}" = empty ] || cp "$root/data/demo/DUSKVEIL.CFG" "$work/$1/DUSKVEIL.CFG"
}

start_run() {  # $1: name for the output files; the rest: the arguments
  local name=$1
  shift
  "$binary" "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  run_pid=$!
}

window_of_run() {  # waits for the run's window, gives it the keyboard, sets $window
  window=""
  for _ in $(seq 400); do
    window=$(xdotool search --class noctivor 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || fail "no noctivor window appeared"
  xdotool windowfocus --sync "$window" 2>/dev/null
  # Painted, and asleep in its poll for keys.
  for _ in $(seq 400); do
    [ "$(awk '{print $3}' "/proc/$run_pid/stat" 2>/dev/null)" = S ] && grep -q poll "/proc/$run_pid/wchan" 2>/dev/null && break
    sleep 0.05
  done
}

# Waits for the box and the run still waiting behind it, closes the box with
# a key, and leaves the run's status in $status.
close_box_and_finish() {  # $1: what, for the messages
  box=""
  for _ in $(seq 400); do
    box=$(message_box)
    [ -n "$box" ] && break
    sleep 0.05
  done
  [ -n "$box" ] || fail "$1: no message box appeared: $(cat "$work/$name.err")"
  [ -z "$(xdotool search --class noctivor 2>/dev/null)" ] || fail "$1: the window is still open beside the box"
  kill -0 "$run_pid" 2>/dev/null || fail "$1: the run ended without waiting for the box"
  xdotool windowfocus --sync "$box" key Return
  status=0
  wait "$run_pid" || status=$?
  run_pid=""
  [ -z "$(message_box)" ] || fail "$1: the box stayed open"
}

# --- A failure: drive C: has no password file. The window shows the DOS
# report and waits for a key, then the box shows the note.
fresh_drive missing empty
name=missing
start_run "$name" --display=window "$work/missing"
window_of_run
xdotool key a  # "Hit any key to return to system"
close_box_and_finish "a failure"
[ "$status" = 1 ] || fail "the failure ended with status $status, not 1"
grep -q 'No such file or directory' "$work/$name.err" || fail "no note on standard error: $(cat "$work/$name.err")"
grep -q 'File not found' "$work/$name.out" || fail "no fatal report on standard output: $(cat "$work/$name.out")"
echo "a failed window run shows its note in a box, and ends with status 1 when a key closes it"

# --- Five wrong keys.
fresh_drive wrong
name=wrong
start_run "$name" --display=window "$work/wrong"
window_of_run
xdotool type --delay 60 "xxxxx"
close_box_and_finish "five wrong keys"
[ "$status" = 2 ] || fail "five wrong keys ended with status $status, not 2"
cmp -s "$work/wrong/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" || fail "five wrong keys touched the password file"
[ -s "$work/$name.err" ] || fail "five wrong keys left no note on standard error"
echo "five wrong keys in the window show the note in a box, status 2, the file untouched"

# --- A save: the box says which file holds the new password.
fresh_drive saved
name=saved
start_run "$name" --display=window "$work/saved"
window_of_run
xdotool type --delay 60 "dusknew1"
xdotool key Return
close_box_and_finish "a save"
[ "$status" = 0 ] || fail "the save ended with status $status, not 0: $(cat "$work/$name.err")"
[ "$(cat "$work/$name.err")" = "noctivor: new password saved in $work/saved/DUSKVEIL.CFG" ] ||
  fail "the note after the save: $(cat "$work/$name.err")"
echo "a save in the window shows where the new password went in a box, and ends with status 0 when a key closes it"

# --- Refused before any window: the box, as the launcher asks for the window by name.
fresh_drive refused
printf 'x' >"$work/refused/OTHER.TXT"
for refusal in "--bogus" "$work/refused/OTHER.TXT"; do
  name=refused
  start_run "$name" --display=window "$refusal"
  close_box_and_finish "refused $refusal"
  [ "$status" = 5 ] || fail "refused $refusal ended with status $status, not 5"
  [ -s "$work/$name.err" ] || fail "refused $refusal: nothing on standard error"
done
cmp -s "$work/refused/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" || fail "a refusal touched the password file"
echo "an unknown option and a file of another name, with the window asked for, show the refusal in a box, status 5"

# --- A save that cannot be made, opened from the file manager: the box says
# why at once, before any window asks for a password.
fresh_drive read-only
chmod 0444 "$work/read-only/DUSKVEIL.CFG"
name=read-only
start_run "$name" --display=window "$work/read-only/DUSKVEIL.CFG"
close_box_and_finish "a read-only file"
[ "$status" = 1 ] || fail "a read-only file ended with status $status, not 1"
grep -q 'the file is read-only' "$work/$name.err" || fail "no note on standard error: $(cat "$work/$name.err")"
grep -q 'Path/File access error' "$work/$name.out" || fail "no fatal report on standard output: $(cat "$work/$name.out")"
chmod 0644 "$work/read-only/DUSKVEIL.CFG"
cmp -s "$work/read-only/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" || fail "the read-only file was touched"
echo "a read-only file opened in the window shows the box at once, before any window, status 1"

# --- The run is over while the box waits: a stop signal (a logout) ends it.
name=stopped
start_run "$name" --display=window --bogus
for _ in $(seq 100); do [ -n "$(message_box)" ] && break; sleep 0.05; done
[ -n "$(message_box)" ] || fail "no box for the run to be stopped in"
kill -TERM "$run_pid"
status=0
timeout 5 tail --pid="$run_pid" -f /dev/null || fail "SIGTERM did not end the run waiting on its box"
wait "$run_pid" || status=$?
run_pid=""
[ "$status" = 5 ] || fail "SIGTERM on the box ended the run with status $status, not the refusal's 5"
for _ in $(seq 40); do [ -z "$(message_box)" ] && break; sleep 0.05; done
[ -z "$(message_box)" ] || fail "the box outlived its run"
echo "SIGTERM ends a run waiting on its box"

# --- Never a box: each ends by itself at once, with its status and no box.
expect_no_box() {  # $1: what; $2: the status; the rest: the command
  local what=$1 expected=$2
  shift 2
  status=0
  timeout 10 "$@" </dev/null >"$work/none.out" 2>"$work/none.err" || status=$?
  [ "$status" = "$expected" ] || fail "$what ended with status $status, not $expected (124: it waited)"
  [ -z "$(message_box)" ] || fail "$what left a message box"
}
fresh_drive none empty
expect_no_box "--quiet" 5 "$binary" --quiet --display=window --bogus
expect_no_box "a headless failure" 1 "$binary" --display=headless "$work/none"
expect_no_box "a refusal without the window named" 5 "$binary" --bogus
expect_no_box "standard error a terminal" 5 script -qec "$binary --display=window --bogus" /dev/null
echo "--quiet, a headless failure, a refusal without the window named and a terminal's standard error show no box"
echo PASS
