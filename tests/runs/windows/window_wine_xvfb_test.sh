#!/usr/bin/env bash
# noctivor.exe's window under Wine on a virtual X server, started as from
# Explorer (no display named, no console) and typed at with xdotool: its
# pictures equal the Linux program's headless screenshots on the same clock
# scaled 5 x 6, pixel for pixel, also in full screen (Alt+Enter, centred);
# a whole change saves the bytes the Linux program saves for the same keys
# and clock, and says so in a message box; Ctrl+F9 ends the run with status 4 and the file untouched; started with no
# file to be found, Windows' Open dialog asks for it, and the folder of the
# file changed is remembered in %APPDATA%\noctivor for the next start;
# on a German keyboard AltGr+Q types '@'.
# Usage: window_wine_xvfb_test.sh NOCTIVOR.EXE LINUX_NOCTIVOR   (exit 77: skipped)
set -uo pipefail
windows=$1
linux=$2
root=$(cd "$(dirname "$0")/../../.." && pwd)
for tool in Xvfb xdotool xwininfo import convert compare setxkbmap wine; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh windows)"; exit 77; }
done

# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
x_workplace
# shellcheck source=scripts/lib/wine.sh
source "$root/scripts/lib/wine.sh"
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  stop_wine
  x_workplace_cleanup
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The window is made 1600 x 1200, the picture at five times 320 x 240: every
# VGA pixel becomes a block of exactly 5 x 6 screen pixels, with nothing
# filtered. Wine keeps a window's frame, which it draws itself, on the
# screen, so the screen is larger than the window. In full screen five times
# is still the largest whole scale that fits, between bars on every side.
screen_size=1800x1300 picture_left=100 picture_top=50
start_xvfb "$screen_size" || fail "Xvfb did not start"
# Wine's desktop process takes the display of the first program of its server.
start_wine || fail "Wine did not start"

# Both programs on one clock that stands until the test moves it: each
# painting takes its colours from the clock's second, and Wine's start and
# xdotool's typing take their time. Only the programs run on it: Wine's
# desktop process, started above, keeps the real clock.
faketime_library=$(compgen -G '/usr/lib/*/faketime/libfaketime.so.1' | head -1)
[ -n "$faketime_library" ] || { echo "skipped: libfaketime is not installed (scripts/setup.sh windows)"; exit 77; }
set_clock() { echo "2026-05-01 12:00:$2" >"$1"; }  # FILE SECOND
on_clock() {                                       # FILE COMMAND...: COMMAND on the clock of FILE
  local file=$1
  shift
  env TZ=UTC NO_FAKE_STAT=1 DONT_FAKE_MONOTONIC=1 FAKETIME_NO_CACHE=1 FAKETIME_TIMESTAMP_FILE="$file" \
    LD_PRELOAD="$faketime_library" "$@"
}

# The Linux program's headless change from DUSK to NEW1, the first painting
# at second 00 and the second at 07: its screens (0001 the first, 0003 the
# same with two stars, 0005 the new-password screen) scaled 5 x 6, and its file.
reference="$work/linux"
mkdir -p "$reference/c" "$reference/shots"
cp "$root/data/demo/DUSKVEIL.CFG" "$reference/c/"
mkfifo "$reference/keys"
set_clock "$reference/clock" 00
NOCTIVOR_SCREENSHOTS="$reference/shots" on_clock "$reference/clock" "$linux" --display=headless -C "$reference/c" \
  <"$reference/keys" >/dev/null 2>&1 &
reference_pid=$!
exec 7>"$reference/keys"
for _ in $(seq 200); do [ -e "$reference/shots/0001.png" ] && break; sleep 0.05; done
set_clock "$reference/clock" 07
printf 'DUSKnew1\r' >&7
exec 7>&-
wait "$reference_pid" || fail "the Linux program's reference change failed"
for shot in 0001 0003 0005; do
  convert "$reference/shots/$shot.png" -scale 500%x600% "PNG24:$reference/$shot.png"
done

title_pattern='^noctivor .* C: is .* Ctrl[+]F9 quits'  # ASCII: xdotool's regular expressions may not take UTF-8

# start_window_run NAME: a run on a drive C: of its own whose password is
# DUSK, named as Windows names it, with no display asked for, on its own
# clock ($clock) at second 00; its output in $work/NAME.out and .err. Waits
# for its window, checks its title, makes it 1600 x 1200 and gives it the
# keyboard.
start_window_run() {
  mkdir -p "$work/$1/c"
  cp "$root/data/demo/DUSKVEIL.CFG" "$work/$1/c/"
  drive="Z:${work//\//\\}\\$1\\c"
  clock="$work/$1/clock"
  set_clock "$clock" 00
  NOCTIVOR_DRIVE_C="$drive" on_clock "$clock" wine "$windows" >"$work/$1.out" 2>"$work/$1.err" </dev/null &
  run_pid=$!
  window=""
  for _ in $(seq 600); do
    window=$(xdotool search --name "$title_pattern" 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || fail "$1: no noctivor window appeared: $(cat "$work/$1.err")"
  # The title names the folder that is drive C: and the way out.
  [ "$(xdotool getwindowname "$window")" = "noctivor — C: is $drive — Ctrl+F9 quits" ] ||
    fail "$1: the window's title is \"$(xdotool getwindowname "$window")\""
  size_window "$1"
  xdotool mousemove 800 600 windowfocus "$window" 2>/dev/null
  sleep 0.5  # Wine takes the focus a moment after X gives it
}

# Makes the window 1600 x 1200 and waits until it shows its picture so, twice
# in a row. No window manager runs here: the X window is the client area.
# Wine may resize the X window before it has taken the new size itself, or
# put its old size back: asked again until the picture reaches the far corner
# (every edge pixel of the framed screen has a colour; the bars around a
# smaller picture are black). Wine may also miss the resize altogether and
# keep its old size inside an X window that has the new one; the X server
# sends no event for a size the window has already, so then each new try
# goes through another size first.
size_window() {
  local steady=0 size corner
  for _ in $(seq 50); do
    size=$(xwininfo -id "$window" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    corner=""
    if [ "$size" = 1600x1200 ] && import -window "$window" -depth 8 "$work/sized.png" 2>/dev/null &&
      [ "$(identify -format '%wx%h' "$work/sized.png")" = 1600x1200 ]; then
      corner=$(convert "$work/sized.png" -crop 1x1+1597+1197 +repage txt:- | grep -o '#[0-9A-F]\{6\}' | head -1)
    fi
    if [ -n "$corner" ] && [ "$corner" != "#000000" ]; then
      steady=$((steady + 1))
      [ "$steady" -ge 2 ] && return 0
    else
      steady=0
      [ "$size" = 1600x1200 ] && xdotool windowsize "$window" 1600 1199 2>/dev/null
      xdotool windowmove "$window" 0 0 windowsize "$window" 1600 1200 2>/dev/null
    fi
    sleep 0.2
  done
  fail "$1: the window does not show its picture at 1600 x 1200 (it is $size)"
}

# await_screen SHOT WHAT: waits up to 20 s until the window shows the
# reference's screen SHOT, pixel for pixel, and fails when it does not.
await_screen() {
  local until=$((SECONDS + 20)) differing=""
  while :; do
    [ "$(xwininfo -id "$window" 2>/dev/null | awk '/Width:/ { print $2 }')" = 1600 ] || size_window "$2"
    if import -window "$window" -depth 8 "$work/window.png" 2>/dev/null; then
      differing=$(compare -metric AE "$reference/$1.png" "$work/window.png" null: 2>&1)
      [ "$differing" = 0 ] && return 0
    fi
    [ "$SECONDS" -lt "$until" ] || break
    sleep 0.2
  done
  cp "$work/window.png" /tmp/noctivor-wine-window-failed.png 2>/dev/null
  fail "$2: ${differing:-all} of 1920000 window pixels differ from the headless screen" \
    "(see /tmp/noctivor-wine-window-failed.png)"
}

# The X window's place and size: "X,Y WIDTHxHEIGHT".
window_geometry() {
  xwininfo -id "$window" 2>/dev/null |
    awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
         /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x "," y " " w "x" h }'
}

# await_full_screen SHOT WHAT: waits up to 20 s until the X window covers the
# screen and shows the reference's screen SHOT scaled 5 x 6 in its middle,
# black around it, and fails when it does not.
await_full_screen() {
  local until=$((SECONDS + 20)) differing="" geometry=""
  convert -size "$screen_size" xc:black "$reference/$1.png" -geometry "+$picture_left+$picture_top" -composite \
    "PNG24:$work/full-$1.png"
  while :; do
    geometry=$(window_geometry)
    if [ "$geometry" = "0,0 $screen_size" ] && import -window "$window" -depth 8 "$work/window.png" 2>/dev/null; then
      differing=$(compare -metric AE "$work/full-$1.png" "$work/window.png" null: 2>&1)
      [ "$differing" = 0 ] && return 0
    fi
    [ "$SECONDS" -lt "$until" ] || break
    sleep 0.2
  done
  cp "$work/window.png" /tmp/noctivor-wine-window-failed.png 2>/dev/null
  fail "$2: the X window is at $geometry, ${differing:-all} of its pixels differ from the screen expected" \
    "(see /tmp/noctivor-wine-window-failed.png)"
}

# Waits up to 30 s for the run to end; its exit status goes to $status.
finish_run() {
  for _ in $(seq 300); do
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$run_pid" 2>/dev/null && fail "the run did not end: $(cat "$work"/*.err)"
  status=0
  wait "$run_pid" || status=$?
  run_pid=""
}

# The message box after a window run: a top-level window named "noctivor"
# alone, closed with its default button. Wine takes the focus a moment after
# X gives it, later still on a loaded machine: the key is pressed again
# until the box has gone.
close_message_box() {
  local box="" seen=""
  for _ in $(seq 400); do
    box=$(xdotool search --name '^noctivor$' 2>/dev/null | head -1)
    if [ -z "$box" ]; then
      [ -n "$seen" ] && return 0
      sleep 0.05
      continue
    fi
    seen=yes
    xdotool windowfocus "$box" 2>/dev/null
    sleep 0.3
    xdotool key Return
    sleep 0.5
  done
  return 1
}

# --- A whole change typed into the window, each screen compared on the way.
start_window_run change
await_screen 0001 "the first screen"
xdotool type --delay 80 "du"
await_screen 0003 "the screen with two stars"
set_clock "$clock" 07
xdotool type --delay 80 "sk"
await_screen 0005 "the new-password screen"
xdotool type --delay 80 "new1"
xdotool key Return
# Standard error is not a console: the note is shown in a box too.
close_message_box || fail "no message box after the save: $(cat "$work/change.err")"
finish_run
[ "$status" = 0 ] || fail "the change ended with status $status: $(cat "$work/change.out" "$work/change.err")"
cmp -s "$work/change/c/DUSKVEIL.CFG" "$reference/c/DUSKVEIL.CFG" ||
  fail "the window's run saved other bytes than the Linux program"
[ "$(cat "$work/change.err")" = "noctivor: new password saved in '$drive\\DUSKVEIL.CFG'" ] ||
  fail "standard error after the save: $(cat "$work/change.err")"
echo "the window showed the headless screens scaled 5 x 6 and saved the Linux program's bytes"

# --- Alt+Enter: full screen, the X window over the whole screen and the
# picture at the largest whole scale that fits it, centred between black
# bars; Alt+Enter again gives the window back. Then Ctrl+F9, the host key,
# ends the run at once, the file untouched and no box shown.
start_window_run hostkey
await_screen 0001 "the first screen of the Ctrl+F9 run"
xdotool type --delay 80 "du"
await_screen 0003 "the screen with two stars of the Ctrl+F9 run"
xdotool key alt+Return
await_full_screen 0003 "the screen with two stars in full screen"
xdotool key alt+Return
for _ in $(seq 100); do
  [ "$(window_geometry)" != "0,0 ${screen_size}" ] && break
  sleep 0.1
done
[ "$(window_geometry)" != "0,0 ${screen_size}" ] || fail "Alt+Enter again left the window over the whole screen"
await_screen 0003 "the screen with two stars after full screen"
echo "Alt+Enter showed the screen in full screen at the largest whole scale, centred, and gave the window back"
xdotool key ctrl+F9
finish_run
[ "$status" = 4 ] || fail "Ctrl+F9 ended the run with status $status, not 4"
cmp -s "$work/hostkey/c/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" || fail "Ctrl+F9 touched the password file"
[ -z "$(xdotool search --name '^noctivor' 2>/dev/null)" ] || fail "a window stayed open after Ctrl+F9"
echo "Ctrl+F9 ends the run with status 4, the file untouched"

# --- Started as Explorer starts a console program: with a console of its
# own, which Wine's conhost shows as a window named after the program. The
# window run hides it while the window shows the run, and puts the note
# after the save in a message box, since nobody reads that console; a
# headless run keeps it shown, for that is where it is typed at, and so
# does a run in a console it shares. start /wait gives the console and the
# run's exit status.
# console_window: the X window of the console, named after the program.
console_window() { xdotool search --name "${windows##*/}\$" 2>/dev/null | head -1; }
map_state() { xwininfo -id "$1" 2>/dev/null | awk '/Map State:/ { print $3 }'; }
mkdir -p "$work/explorer/c"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/explorer/c/"
wine start /wait /unix "$windows" -C "Z:${work//\//\\}\\explorer\\c" >"$work/explorer.out" 2>"$work/explorer.err" </dev/null &
run_pid=$!
window=""
for _ in $(seq 600); do
  window=$(xdotool search --name "$title_pattern" 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || fail "explorer: no noctivor window appeared: $(cat "$work/explorer.err")"
console=$(console_window)
[ -n "$console" ] || fail "explorer: the run was given no console window to hide"
for _ in $(seq 100); do
  [ "$(map_state "$console")" = IsUnMapped ] && break
  sleep 0.05
done
[ "$(map_state "$console")" = IsUnMapped ] || fail "explorer: the run's own console stays shown beside its window"
xdotool windowmove "$window" 0 0 mousemove 100 100 windowfocus "$window" 2>/dev/null
sleep 0.5  # Wine takes the focus a moment after X gives it
xdotool type --delay 80 "dusknew1"
xdotool key Return
close_message_box || fail "explorer: no message box after the save, though nobody reads its console"
finish_run
[ "$status" = 0 ] || fail "explorer: the change ended with status $status"
printf 'NEW1X' | "$linux" --display=headless -C "$work/explorer/c" >/dev/null 2>&1
status=$?
[ "$status" = 3 ] || fail "explorer: the file does not hold NEW1 (the Linux program's check ended with $status)"
mkdir -p "$work/explorer-headless/c" "$work/explorer-headless/shots"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/explorer-headless/c/"
NOCTIVOR_SCREENSHOTS="Z:$work/explorer-headless/shots" wine start /wait /unix "$windows" --display=headless \
  -C "Z:${work//\//\\}\\explorer-headless\\c" >"$work/explorer-headless.out" 2>"$work/explorer-headless.err" </dev/null &
run_pid=$!
for _ in $(seq 400); do [ -e "$work/explorer-headless/shots/0001.png" ] && break; sleep 0.05; done
[ -e "$work/explorer-headless/shots/0001.png" ] || fail "explorer: the headless run in a console of its own did not start"
console=$(console_window)
[ -n "$console" ] && [ "$(map_state "$console")" = IsViewable ] ||
  fail "explorer: the headless run's console is not shown (${console:-no window})"
# Five wrong keys typed into it (the console gives them at the line's end).
xdotool windowfocus "$console" 2>/dev/null
sleep 0.5
xdotool type --delay 80 "XQXQX"
xdotool key Return
finish_run
[ "$status" = 2 ] || fail "explorer: five wrong keys in the headless run's console ended it with status $status, not 2"
# A console shared with the program that started the run (cmd here, as in
# a console window the user typed into) is that program's too: it stays
# shown, once the window shows its picture.
mkdir -p "$work/from-cmd/c"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/from-cmd/c/"
wine start /wait cmd /c "Z:${windows//\//\\}" -C "Z:${work//\//\\}\\from-cmd\\c" \
  >"$work/from-cmd.out" 2>"$work/from-cmd.err" </dev/null &
run_pid=$!
window=""
for _ in $(seq 600); do
  window=$(xdotool search --name "$title_pattern" 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || fail "from cmd: no noctivor window appeared: $(cat "$work/from-cmd.err")"
size_window "from cmd"
console=$(xdotool search --name 'cmd[.]exe$' 2>/dev/null | head -1)
[ -n "$console" ] && [ "$(map_state "$console")" = IsViewable ] ||
  fail "from cmd: the console shared with cmd is not shown (${console:-no window})"
xdotool mousemove 800 600 windowfocus "$window" 2>/dev/null
sleep 0.5
xdotool key ctrl+F9
finish_run
[ "$status" = 4 ] || fail "from cmd: Ctrl+F9 ended the run with status $status, not 4"
echo "started with a console of its own, the window run hid it and showed its note in a box; a headless run, and a run sharing cmd's console, kept it shown"

# --- Nothing named and no password file where noctivor looks, as a start
# from the Start menu: Windows' Open dialog asks, and the file typed into it
# is the one the window then changes.
wine cmd /c 'echo %LOCALAPPDATA%' >"$work/local-app-data" 2>/dev/null
winepath -u "$(tr -d '\r\n' <"$work/local-app-data")" >"$work/local-app-data.unix" 2>/dev/null
[ ! -e "$(cat "$work/local-app-data.unix")/noctivor/DUSKVEIL.CFG" ] ||
  fail "the Wine prefix's %LOCALAPPDATA%\\noctivor holds a DUSKVEIL.CFG, so nothing would be asked"
wine cmd /c 'echo %APPDATA%' >"$work/app-data" 2>/dev/null
winepath -u "$(tr -d '\r\n' <"$work/app-data")" >"$work/app-data.unix" 2>/dev/null
rm -f "$(cat "$work/app-data.unix")/noctivor/drive-c"  # a folder remembered by an earlier test cut short
mkdir -p "$work/chosen/c"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/chosen/c/"
chosen="Z:${work//\//\\}\\chosen\\c"
wine "$windows" >"$work/chosen.out" 2>"$work/chosen.err" </dev/null &
run_pid=$!
dialog=""
for _ in $(seq 600); do
  dialog=$(xdotool search --name '^noctivor: where is DUSKVEIL' 2>/dev/null | head -1)
  [ -n "$dialog" ] && break
  sleep 0.05
done
[ -n "$dialog" ] || fail "no Open dialog asked for the file: $(cat "$work/chosen.err")"
# Wine takes the focus a moment after X gives it, later on a loaded machine:
# what was typed before is lost, so the name is typed again (over what the
# field holds) until the dialog has gone.
window=""
for _ in $(seq 5); do
  xdotool windowfocus "$dialog" 2>/dev/null
  sleep 0.5
  xdotool key End shift+Home
  xdotool type --delay 30 "$chosen\\DUSKVEIL.CFG"
  xdotool key Return
  for _ in $(seq 80); do
    window=$(xdotool search --name "$title_pattern" 2>/dev/null | head -1)
    [ -n "$window" ] && break 2
    sleep 0.05
  done
done
[ -n "$window" ] || fail "no window after the file was chosen: $(cat "$work/chosen.err")"
[ "$(xdotool getwindowname "$window")" = "noctivor — C: is $chosen (chosen) — Ctrl+F9 quits" ] ||
  fail "the chosen file's window is titled \"$(xdotool getwindowname "$window")\""
xdotool windowmove "$window" 0 0 mousemove 100 100 windowfocus "$window" 2>/dev/null
sleep 0.5  # Wine takes the focus a moment after X gives it
xdotool type --delay 80 "dusknew1"
xdotool key Return
close_message_box || fail "no message box after the chosen file's save: $(cat "$work/chosen.err")"
finish_run
[ "$status" = 0 ] || fail "the chosen file's change ended with status $status: $(cat "$work/chosen.err")"
app_data=$(tr -d '\r\n' <"$work/app-data")
remembered="$(cat "$work/app-data.unix")/noctivor/drive-c"
# Not in the default drive C:, where DOS programs would see it.
[ ! -e "$(cat "$work/local-app-data.unix")/noctivor/drive-c" ] || fail "the folder was remembered in the default drive C:"

# Wine's Open dialog adds notes of Wine's own on standard error.
grep -qxF "noctivor: new password saved in '$chosen\\DUSKVEIL.CFG'; its folder is opened next time noctivor starts without one (remembered in '$app_data\\noctivor\\drive-c')" "$work/chosen.err" ||
  fail "the note after the chosen file's change: $(cat "$work/chosen.err")"
[ "$(cat "$remembered" 2>/dev/null)" = "$chosen"$'\r' ] || fail "the folder was not remembered: $(od -c "$remembered" 2>&1 | head -3)"
echo "with no file where noctivor looks, Windows' Open dialog asked, the window changed the file typed and its folder was remembered"

# --- The next start asks nothing: the remembered folder, said in the title.
wine "$windows" >"$work/again.out" 2>"$work/again.err" </dev/null &
run_pid=$!
window=""
for _ in $(seq 600); do
  window=$(xdotool search --name "$title_pattern" 2>/dev/null | head -1)
  [ -n "$window" ] && break
  [ -n "$(xdotool search --name '^noctivor: where is DUSKVEIL' 2>/dev/null)" ] && fail "the Open dialog asked again"
  sleep 0.05
done
[ -n "$window" ] || fail "no window on the remembered folder: $(cat "$work/again.err")"
[ "$(xdotool getwindowname "$window")" = "noctivor — C: is $chosen (remembered) — Ctrl+F9 quits" ] ||
  fail "the remembered folder's window is titled \"$(xdotool getwindowname "$window")\""
xdotool windowfocus "$window" 2>/dev/null
sleep 0.3
xdotool key ctrl+F9
finish_run
[ "$status" = 4 ] || fail "Ctrl+F9 on the remembered folder ended the run with status $status, not 4"
rm -f "$remembered"  # the prefix is shared with the other Windows tests
echo "the next start opened the remembered folder without asking, and said so in its title"

# --- A German keyboard: AltGr+Q is '@', as the layout gives it.
setxkbmap de || fail "setxkbmap de failed"
start_window_run altgr
await_screen 0001 "the first screen on a German keyboard"
set_clock "$clock" 07
xdotool type --delay 80 "dusk"
await_screen 0005 "the new-password screen on a German keyboard"
xdotool type --delay 80 "ab"
xdotool key --delay 80 ISO_Level3_Shift+q
xdotool type --delay 80 "1"
xdotool key Return
close_message_box || fail "no message box after the save on a German keyboard: $(cat "$work/altgr.err")"
finish_run
setxkbmap us
[ "$status" = 0 ] || fail "the change on a German keyboard ended with status $status: $(cat "$work/altgr.err")"
# The file now opens with AB@1: any other stored password would make these
# keys wrong ones.
printf 'AB@1xyz\r' | "$linux" --display=headless -C "$work/altgr/c" >/dev/null 2>&1
status=$?
[ "$status" = 0 ] || fail "the password saved with AltGr+Q is not AB@1 (the Linux program's check ended with $status)"
echo "AltGr+Q on a German keyboard typed '@' into the saved password"
echo PASS
