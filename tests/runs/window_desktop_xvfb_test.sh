#!/usr/bin/env bash
# The window as a desktop user meets it, on a virtual X server under a window
# manager (openbox): on a German and a French keyboard (setxkbmap), AltGr
# characters, dead keys and the numeric keypad typed with xdotool are taken
# as the layout types them, and the saved file holds what was typed; the
# title reads right (xprop: _NET_WM_NAME in UTF-8, WM_NAME ASCII or encoded)
# whatever the locale the program is started in, and xdotool finds it by name;
# Alt+Enter gives full screen, the picture centred at the largest whole scale.
# Usage: bash window_desktop_xvfb_test.sh /path/to/noctivor   (exit 77: skipped)
set -uo pipefail
binary=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb openbox xdotool xprop xwininfo import convert setxkbmap; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh test)"; exit 77; }
done

# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
x_workplace
fail() { echo "FAIL: $*"; exit 1; }

start_xvfb 1024x768 || fail "Xvfb did not start"
unset WAYLAND_DISPLAY NOCTIVOR_DISPLAY NOCTIVOR_SDL_VIDEODRIVER NOCTIVOR_DRIVE_C
openbox --config-file /dev/null >/dev/null 2>&1 &
wm_pid=$!
trap 'kill "$wm_pid" 2>/dev/null; x_workplace_cleanup' EXIT
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

fresh_drive() {  # $1: name; a drive C: whose password is DUSK
  rm -rf "${work:?}/${1:?}" && mkdir -p "$work/$1"
  cp "$root/data/demo/DUSKVEIL.CFG" "$work/$1/DUSKVEIL.CFG"
}

# The stored password is exactly $2: typed after four wrong keys it ends the
# verify phase without a fifth (so it is a beginning of what is stored), and
# typed without its last character it leaves five Enters to be wrong keys (so
# nothing shorter is).
holds_password() {  # $1: drive; $2: the password
  local status
  printf '!!!!%s\r\r\r\r\r' "$2" | NOCTIVOR_DISPLAY=headless NOCTIVOR_DRIVE_C="$work/$1" "$binary" >/dev/null 2>&1
  status=$?
  [ "$status" = 3 ] || return 1
  printf '%s\r\r\r\r\r' "${2%?}" | NOCTIVOR_DISPLAY=headless NOCTIVOR_DRIVE_C="$work/$1" "$binary" >/dev/null 2>&1
  status=$?
  [ "$status" = 2 ]
}

# A run asleep in its wait for an event, every thread of it, for 100 ms on end.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'; }
wait_settled() {
  local until=$((SECONDS + 10)) last now state
  last=$(switches "$run_pid")
  while :; do
    sleep 0.1
    now=$(switches "$run_pid")
    state=$(sed 's/.*) //' /proc/"$run_pid"/stat 2>/dev/null | cut -c1)
    [ "$now" = "$last" ] && [ "$state" = S ] && return 0
    last=$now
    [ "$SECONDS" -lt "$until" ] || fail "the run did not come to rest within 10 s (state ${state:-gone})"
  done
}

start_window_run() {  # $1: drive; the rest: the environment's additions
  local drive=$1
  shift
  env "$@" NOCTIVOR_DISPLAY=window NOCTIVOR_DRIVE_C="$work/$drive" "$binary" \
    >"$work/$drive.out" 2>"$work/$drive.err" </dev/null &
  run_pid=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --class noctivor 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || fail "no noctivor window appeared: $(cat "$work/$drive.err")"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  wait_settled
}

finish_run() { status=0; wait "$run_pid" || status=$?; run_pid=""; }

# --- The title, in the C locale (where it came out as Latin-1 before) and in UTF-8.
fresh_drive title
expected_title="noctivor — C: is $work/title — Ctrl+F9 quits"
for locale in C C.UTF-8; do
  start_window_run title LC_ALL="$locale"
  net_name=$(LC_ALL=C.UTF-8 xprop -id "$window" _NET_WM_NAME)
  [ "$net_name" = "_NET_WM_NAME(UTF8_STRING) = \"$expected_title\"" ] ||
    fail "in the $locale locale, the title's _NET_WM_NAME is: $net_name"
  [ "$(xdotool search --name '^noctivor .* C: is .* Ctrl[+]F9 quits' | head -1)" = "$window" ] ||
    fail "in the $locale locale, xdotool does not find the window by its name"
  wm_name=$(LC_ALL=C.UTF-8 xprop -id "$window" WM_NAME)
  case $wm_name in
    "WM_NAME(UTF8_STRING) = \"$expected_title\"" | "WM_NAME(UTF-8) = \"$expected_title\"" | \
      "WM_NAME(COMPOUND_TEXT) = \"$expected_title\"") ;;
    "WM_NAME(STRING) = \""*)
      LC_ALL=C grep -q '[^ -~]' <<<"$wm_name" && fail "in the $locale locale, WM_NAME is not ASCII: $wm_name" ;;
    *) fail "in the $locale locale, WM_NAME is: $wm_name" ;;
  esac
  xdotool key ctrl+F9
  finish_run
  [ "$status" = 4 ] || fail "Ctrl+F9 ended the title run with status $status: $(cat "$work/title.err")"
done
echo "the title is _NET_WM_NAME in UTF-8 and WM_NAME encoded, in the C and the C.UTF-8 locale"

# --- Alt+Enter: full screen, the window over the whole screen and the
# picture at the largest whole scale that fits it (three times 320 x 240,
# 960 x 720), centred between black bars; Alt+Enter again gives the window
# back. The edges of the framed screen all have a colour.
geometry() {  # the window's place and size on the screen: "X,Y WIDTHxHEIGHT"
  xwininfo -id "$window" 2>/dev/null |
    awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
         /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x "," y " " w "x" h }'
}
all_black() { [ "$(convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:)" = 0 ]; }  # IMAGE PART
none_black() {  # IMAGE PART: every pixel of PART has a colour
  [ "$(convert "$1" -crop "$2" +repage -separate -evaluate-sequence max -format '%[fx:minima]' info:)" != 0 ]
}
fresh_drive fullscreen
start_window_run fullscreen
windowed=$(geometry)
xdotool key alt+Return
for _ in $(seq 100); do [ "$(geometry)" = "0,0 1024x768" ] && break; sleep 0.1; done
[ "$(geometry)" = "0,0 1024x768" ] || fail "Alt+Enter left the window at $(geometry), not over the screen"
wait_settled
import -window root "$work/full.png"
for bar in 32x768+0+0 32x768+992+0 1024x24+0+0 1024x24+0+744; do
  all_black "$work/full.png" "$bar" || fail "in full screen the bar $bar is not black"
done
for edge in 960x1+32+24 960x1+32+743 1x720+32+24 1x720+991+24; do
  none_black "$work/full.png" "$edge" || fail "in full screen the picture's edge $edge is not all drawn"
done
xdotool key alt+Return
for _ in $(seq 100); do [ "$(geometry)" != "0,0 1024x768" ] && break; sleep 0.1; done
[ "$(geometry)" = "$windowed" ] || fail "Alt+Enter again left the window at $(geometry), not at $windowed"
xdotool key ctrl+F9
finish_run
[ "$status" = 4 ] || fail "Ctrl+F9 after full screen ended the run with status $status"
echo "Alt+Enter: full screen with the picture at three times, centred between black bars, and the window back"

# --- A German keyboard: the current password, then a new one of AltGr+Q (@),
# a dead circumflex with a space (^, which the dialogue does not take), the
# keypad's star, digit and separator (a comma on this layout) and Alt with
# keypad 6 4 (@ by its code).
setxkbmap de || fail "setxkbmap de failed"
fresh_drive german
start_window_run german
xdotool type --delay 60 "dusk"
wait_settled  # the new-password screen is painted before the next keys
xdotool type --delay 60 "ab"
xdotool key --delay 60 ISO_Level3_Shift+q dead_circumflex space KP_Multiply KP_1 KP_Separator
xdotool keydown Alt_L key --delay 60 KP_6 KP_4 keyup Alt_L
xdotool key Return
x_close_message_box || fail "no message box after the German change: $(cat "$work/german.err")"
finish_run
[ "$status" = 0 ] || fail "the German change ended with status $status: $(cat "$work/german.err")"
holds_password german 'AB@*1,@' || fail "the German keyboard's password was not saved as AB@*1,@"
echo "German keyboard: AltGr+Q, a dead key, the keypad and Alt+64 saved as typed (AB@*1,@)"

# --- A French keyboard: that password typed (AltGr+0 for @, whose key is à),
# then a new one with AltGr+0 and a dead circumflex with e (ê, not taken).
setxkbmap fr || fail "setxkbmap fr failed"
start_window_run german
xdotool type --delay 60 "ab"
xdotool key --delay 60 ISO_Level3_Shift+agrave KP_Multiply KP_1 comma ISO_Level3_Shift+agrave
wait_settled
xdotool type --delay 60 "x"
xdotool key --delay 60 ISO_Level3_Shift+agrave dead_circumflex e
xdotool type --delay 60 "y"
xdotool key Return
x_close_message_box || fail "no message box after the French change: $(cat "$work/german.err")"
finish_run
[ "$status" = 0 ] || fail "the French change ended with status $status: $(cat "$work/german.err")"
holds_password german 'X@Y' || fail "the French keyboard's password was not saved as X@Y"
echo "French keyboard: AltGr+0 typed the stored @ and a new one; a dead key's ê was not taken (X@Y)"
# --- A dead key and a space type the accent itself, one key: five of them are
# five wrong keys when the current password is asked for.
start_window_run german
xdotool key --delay 60 dead_circumflex space dead_circumflex space dead_circumflex space dead_circumflex space \
  dead_circumflex space
x_close_message_box || fail "no message box after five accents: $(cat "$work/german.err")"
finish_run
[ "$status" = 2 ] || fail "five dead circumflexes with a space ended with status $status, not 2 (five wrong keys)"
holds_password german 'X@Y' || fail "five wrong keys changed the password"
echo "French keyboard: a dead key with a space is one key, the accent (five are five wrong keys)"
echo PASS
