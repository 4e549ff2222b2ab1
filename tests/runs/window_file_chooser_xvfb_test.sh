#!/usr/bin/env bash
# The launcher's entry without a file (noctivor --display=window, nothing
# named, no DUSKVEIL.CFG where noctivor looks), on a virtual X server under
# openbox, with zenity and no portal: zenity asks where the file is, a path
# typed into it is taken and the change saved there, and its folder is
# remembered in $XDG_CONFIG_HOME/noctivor for the next start, which asks
# nothing; -C and PATH still win; a cancelled chooser changes nothing; and
# with no chooser at all the message box says how to open the file instead.
# Usage: bash window_file_chooser_xvfb_test.sh /path/to/noctivor   (exit 77: skipped)
set -uo pipefail
binary=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb openbox xdotool xprop xwininfo zenity; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh test)"; exit 77; }
done

# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
x_workplace
fail() { echo "FAIL: $*"; exit 1; }

start_xvfb 1024x768 || fail "Xvfb did not start"
# No portal: no session bus at all.
unset WAYLAND_DISPLAY NOCTIVOR_DISPLAY NOCTIVOR_SDL_VIDEODRIVER NOCTIVOR_DRIVE_C DBUS_SESSION_BUS_ADDRESS \
  XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CURRENT_DESKTOP
openbox --config-file /dev/null >/dev/null 2>&1 &
wm_pid=$!
trap 'kill "$wm_pid" 2>/dev/null; x_workplace_cleanup' EXIT
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done

export HOME="$work/home"
mkdir -p "$HOME/dos/c" "$HOME/other"
cp "$root/data/demo/DUSKVEIL.CFG" "$HOME/dos/c/DUSKVEIL.CFG"
cp "$root/data/demo/DUSKVEIL.CFG" "$HOME/other/DUSKVEIL.CFG"
remembered="$HOME/.config/noctivor/drive-c"

wait_for_window() {  # $1: xdotool search arguments as one word list; sets $found
  found=""
  for _ in $(seq 600); do
    # shellcheck disable=SC2086
    found=$(xdotool search $1 2>/dev/null | head -1)
    [ -n "$found" ] && return 0
    sleep 0.05
  done
  return 1
}

start_run() {  # $1: name; the rest: arguments, as the launcher gives them
  local name=$1
  shift
  env --default-signal=INT "$binary" "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  run_pid=$!
}

finish_run() { status=0; wait "$run_pid" || status=$?; run_pid=""; }

title_of() { LC_ALL=C.UTF-8 xprop -id "$1" _NET_WM_NAME | sed 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/'; }

# The verify screen painted and the run asleep in its wait for a key.
wait_prompt() {
  for _ in $(seq 200); do
    grep -q poll "/proc/$run_pid/wchan" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$run_pid/stat")" = S ] && return 0
    sleep 0.05
  done
}

# --- Nothing named, nothing found: zenity asks, and the path typed is taken.
start_run chosen --display=window
wait_for_window "--name ^Where.is.DUSKVEIL.CFG" || fail "no zenity chooser appeared: $(cat "$work/chosen.err")"
chooser=$found
choose() {  # types the path into the chooser's location until the chooser takes it
  for _ in 1 2 3 4 5; do
    xdotool windowactivate --sync "$chooser" 2>/dev/null
    xdotool key --delay 100 ctrl+l ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    for _ in $(seq 100); do
      [ -z "$(xdotool search --name '^Where.is.DUSKVEIL.CFG' 2>/dev/null)" ] && return 0
      sleep 0.05
    done
  done
  return 1
}
choose "$HOME/dos/c/DUSKVEIL.CFG" || fail "the chooser did not take the path typed into it"
wait_for_window "--class noctivor" || fail "no noctivor window after the choice: $(cat "$work/chosen.err")"
window=$found
[ "$(title_of "$window")" = "noctivor — C: is ~/dos/c (chosen) — Ctrl+F9 quits" ] ||
  fail "the chosen run's title is: $(title_of "$window")"
xdotool windowactivate --sync "$window" 2>/dev/null
wait_prompt
xdotool type --delay 60 "dusknew1"
xdotool key Return
x_close_message_box || fail "no message box after the save: $(cat "$work/chosen.err")"
finish_run
[ "$status" = 0 ] || fail "the chosen run ended with status $status: $(cat "$work/chosen.err")"
expected="noctivor: new password saved in $HOME/dos/c/DUSKVEIL.CFG; its folder is opened next time noctivor starts without one (remembered in $remembered)"
[ "$(cat "$work/chosen.err")" = "$expected" ] || fail "the note after the chosen run: $(cat "$work/chosen.err")"
[ "$(cat "$remembered" 2>/dev/null)" = "$HOME/dos/c" ] || fail "the folder was not remembered: $(cat "$remembered")"
printf 'new1xyz\r' | NOCTIVOR_DISPLAY=headless NOCTIVOR_DRIVE_C="$HOME/dos/c" "$binary" >/dev/null 2>&1 ||
  fail "the chosen file does not hold NEW1"
echo "zenity asked where the file is, the path typed was taken, the change saved there and its folder remembered"

# --- The next start asks nothing: the remembered folder, said in the title.
start_run again --display=window
wait_for_window "--class noctivor" || fail "no window on the remembered folder: $(cat "$work/again.err")"
window=$found
[ -z "$(xdotool search --name '^Where.is.DUSKVEIL.CFG' 2>/dev/null)" ] || fail "the chooser asked again"
[ "$(title_of "$window")" = "noctivor — C: is ~/dos/c (remembered) — Ctrl+F9 quits" ] ||
  fail "the remembered run's title is: $(title_of "$window")"
xdotool windowactivate --sync "$window" 2>/dev/null
wait_prompt
xdotool key ctrl+F9
finish_run
[ "$status" = 4 ] || fail "Ctrl+F9 on the remembered folder ended with status $status: $(cat "$work/again.err" "$work/again.out")"
echo "the next start opens the remembered folder without asking, and says so in its title"

# --- PATH and -C still win over the remembered folder.
for named in "$HOME/other/DUSKVEIL.CFG" "-C $HOME/other"; do
  # shellcheck disable=SC2086
  start_run named --display=window $named
  wait_for_window "--class noctivor" || fail "no window for $named: $(cat "$work/named.err")"
  window=$found
  [ "$(title_of "$window")" = "noctivor — C: is ~/other — Ctrl+F9 quits" ] ||
    fail "with $named the title is: $(title_of "$window")"
  xdotool windowactivate --sync "$window" 2>/dev/null
  wait_prompt
  xdotool key ctrl+F9
  finish_run
done
echo "PATH and -C still win over the remembered folder"

# --- A chooser closed without a choice: nothing changed, nothing remembered.
rm -f "$remembered"
rm "$HOME/dos/c/DUSKVEIL.CFG"
start_run cancelled --display=window
wait_for_window "--name ^Where.is.DUSKVEIL.CFG" || fail "no chooser to cancel: $(cat "$work/cancelled.err")"
chooser=$found
for _ in 1 2 3 4 5; do  # until the chooser has taken the key
  xdotool windowactivate --sync "$chooser" 2>/dev/null
  xdotool key Escape
  for _ in $(seq 100); do
    [ -z "$(xdotool search --name '^Where.is.DUSKVEIL.CFG' 2>/dev/null)" ] && break 2
    sleep 0.05
  done
done
finish_run
[ "$status" = 4 ] || fail "a cancelled chooser ended with status $status"
[ "$(cat "$work/cancelled.err")" = "noctivor: no password file was chosen; nothing was changed" ] ||
  fail "the note after a cancelled chooser: $(cat "$work/cancelled.err")"
[ ! -e "$remembered" ] || fail "a cancelled chooser remembered a folder"
[ -z "$(x_message_box)" ] || fail "a cancelled chooser left a message box"
echo "a cancelled chooser ends the run with status 4, nothing changed nor remembered"

# --- No chooser at all (zenity not on PATH): the box says how to open the file.
mkdir -p "$work/empty"
PATH="$work/empty" /usr/bin/env --default-signal=INT "$binary" --display=window </dev/null >"$work/none.out" \
  2>"$work/none.err" &
run_pid=$!
x_close_message_box || fail "no message box without a chooser: $(cat "$work/none.err")"
finish_run
[ "$status" = 1 ] || fail "no chooser ended with status $status"
grep -q "open DUSKVEIL.CFG from the file manager" "$work/none.err" || fail "the note without a chooser: $(cat "$work/none.err")"
echo "without a chooser the box says how to open DUSKVEIL.CFG from the file manager, status 1"
echo PASS
