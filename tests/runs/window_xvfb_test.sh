#!/usr/bin/env bash
# The real program in a real window on a virtual X server, typed at with
# xdotool: a whole password change, the picture compared pixel for pixel with
# the headless screenshot of the same screen, the title, the host key and stop
# signals mid-run.
# Usage: bash window_xvfb_test.sh /path/to/noctivor   (exit 77: skipped)
set -uo pipefail
binary=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb xdotool import convert compare; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh test)"; exit 77; }
done

# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
x_workplace
fail() { echo "FAIL: $*"; exit 1; }

# 1600 x 1200 is the picture at five times 320 x 240: every VGA pixel becomes
# a block of exactly 5 x 6 screen pixels, with nothing filtered.
start_xvfb 1600x1200 || fail "Xvfb did not start"
unset WAYLAND_DISPLAY

title_pattern='^noctivor .* C: is .* Ctrl[+]F9 quits'  # ASCII: xdotool's regular expressions may not take UTF-8

fresh_drive() {  # a drive C: holding a password file whose password is DUSK
  rm -rf "${work:?}/${1:?}" && mkdir -p "$work/$1"
  cp "$root/data/demo/DUSKVEIL.CFG" "$work/$1/DUSKVEIL.CFG"
}

start_window_run() {  # $1: drive; the run's output goes to $work/$1.out
  # A script's background command starts with SIGINT ignored, and the program
  # keeps what its parent ignored: give it the default back, as a terminal would.
  NOCTIVOR_DISPLAY=window NOCTIVOR_DRIVE_C="$work/$1" env --default-signal=INT "$binary" \
    >"$work/$1.out" 2>"$work/$1.err" </dev/null &
  run_pid=$!
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name "$title_pattern" 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || fail "no noctivor window appeared: $(cat "$work/$1.err")"
  # The title names the folder that is drive C: and the way out.
  [ "$(xdotool getwindowname "$window")" = "noctivor — C: is $work/$1 — Ctrl+F9 quits" ] ||
    fail "the window's title is \"$(xdotool getwindowname "$window")\""
  wait_settled  # the screen is painted right after the window opens
}

place_window() {
  # No window manager runs here: place the window, and give it the keyboard.
  xdotool windowmove "$window" 0 0 windowsize "$window" 1600 1200
  xdotool mousemove 800 600 windowfocus "$window" 2>/dev/null
  wait_settled  # the resize reaches the program's wait for a key as a window event
}

switches() {  # voluntary context switches of every thread of process $1
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { sum += $2 } END { print sum + 0 }'
}

# Waits until the run has dealt with what was sent to it: asleep, and no
# thread of it woken for 100 ms on end. Fails after 10 s.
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

finish_run() {  # waits for the run; its exit status goes to $status
  status=0
  wait "$run_pid" || status=$?
  run_pid=""
}

headless_screens() {  # $1: a name; the verify prompt goes to $1.png, the same with two stars to $1-stars.png
  fresh_drive headless
  mkdir -p "$work/shots"
  rm -f "$work/shots"/*
  printf 'du' | NOCTIVOR_DISPLAY=headless NOCTIVOR_SCREENSHOTS="$work/shots" NOCTIVOR_DRIVE_C="$work/headless" \
    "$binary" >/dev/null 2>&1
  cp "$work/shots/0001.png" "$work/$1.png"
  cp "$work/shots/0003.png" "$work/$1-stars.png"  # taken before the third key: both stars drawn
}

same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# Waits until the window shows the headless picture $1 scaled 5 x 6, pixel for
# pixel, and fails when it has not within 10 s.
expect_window_shows() {
  convert "$1" -scale 500%x600% "PNG24:$work/expected.png"
  local until=$((SECONDS + 10))
  while :; do
    import -window root "$work/window.png"
    differing=$(compare -metric AE "$work/expected.png" "$work/window.png" "$work/diff.png" 2>&1)
    [ "$differing" = 0 ] && return 0
    [ "$SECONDS" -lt "$until" ] || break
    sleep 0.1
  done
  cp "$work/window.png" /tmp/noctivor-window-failed.png
  fail "$2: $differing of 1920000 window pixels differ from the headless screen (see /tmp/noctivor-window-failed.png)"
}

# --- The picture. Every painting draws its colours from the clock's whole
# second, so the window's screen is only comparable with a headless screen
# painted in the same second. A headless run just before the window run and
# one just after bracket it: when those two agree, no new second began in
# between, and the window must show exactly that picture. When they differ
# the attempt proves nothing and is made again. The first picture is drawn
# whole; the two stars typed then repaint only the rows of their lines.
compared=""
for attempt in $(seq 10); do
  fresh_drive picture
  # Start just after a second begins, so that the bracket usually fits in it.
  sleep "0.$(printf '%03d' $(( (1000 - 10#$(date +%3N)) % 1000 )))"
  headless_screens before
  start_window_run picture
  headless_screens after
  place_window
  if ! same_picture "$work/before.png" "$work/after.png" || ! same_picture "$work/before-stars.png" "$work/after-stars.png"; then
    kill -TERM "$run_pid"
    finish_run
    echo "attempt $attempt: a second began between the headless runs; again"
    continue
  fi
  expect_window_shows "$work/before.png" "the first screen"
  xdotool type --delay 60 "du"
  expect_window_shows "$work/before-stars.png" "the screen with two stars"
  kill -TERM "$run_pid"
  finish_run
  [ "$status" = 4 ] || fail "SIGTERM ended the run with status $status, not 4"
  cmp -s "$work/picture/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" || fail "SIGTERM touched the password file"
  compared=yes
  echo "window pictures, before and after two stars, equal the headless screenshots scaled 5 x 6 (attempt $attempt)"
  break
done
[ -n "$compared" ] || fail "no two headless runs fell in the same second in ten attempts"

# --- Idle at the prompt: the run sleeps in its wait for an event, every
# thread of it, and wakes at most once in 10 s; a key then still acts at once.
fresh_drive idle
start_window_run idle
place_window
before=$(switches "$run_pid")
sleep 10
after=$(switches "$run_pid")
[ $((after - before)) -le 1 ] || fail "the window woke $((after - before)) times in 10 s at the prompt"
xdotool type --delay 60 "dusk"
wait_settled  # the new-password screen is painted before the next keys
xdotool type --delay 60 "ab"
kill -TERM "$run_pid"
finish_run
[ "$status" = 4 ] || fail "SIGTERM after the idle wait ended the run with status $status, not 4"
echo "the window woke $((after - before)) times in 10 s at the prompt, then took keys and SIGTERM"

# --- A whole password change typed into the window.
fresh_drive change
start_window_run change
place_window
xdotool type --delay 60 "dXusk"   # one wrong key among the right ones
wait_settled
xdotool type --delay 60 "nw3"
xdotool key --delay 60 BackSpace  # drops the attempt
xdotool type --delay 60 "Ok1"
xdotool key Return
# Standard error is not a terminal: the note is shown in a box too.
x_close_message_box || fail "no message box after the save: $(cat "$work/change.err")"
finish_run
[ "$status" = 0 ] || fail "the password change ended with status $status: $(cat "$work/change.out" "$work/change.err")"
[ ! -s "$work/change.out" ] || fail "a saved run printed: $(cat "$work/change.out")"
# Standard error says where the password went, and nothing else (no word of SDL's).
[ "$(cat "$work/change.err")" = "noctivor: new password saved in $work/change/DUSKVEIL.CFG" ] ||
  fail "standard error after the save: $(cat "$work/change.err")"
# The file now opens with OK1: typing it and a new password saves again,
# while any other stored password would make these the five wrong keys.
printf 'ok1xyz\r' | NOCTIVOR_DISPLAY=headless NOCTIVOR_DRIVE_C="$work/change" "$binary" >/dev/null 2>&1
status=$?
[ "$status" = 0 ] || fail "the saved file does not hold OK1 (headless check ended with $status)"
echo "a password change typed into the window was saved"

# --- SIGINT and SIGHUP at the prompt end the run at once, the file untouched.
for signal in INT HUP; do
  fresh_drive signal
  start_window_run signal
  place_window
  xdotool type --delay 60 "du"
  kill -"$signal" "$run_pid"
  finish_run
  [ "$status" = 4 ] || fail "SIG$signal ended the run with status $status, not 4"
  cmp -s "$work/signal/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" || fail "SIG$signal touched the password file"
  [ -z "$(xdotool search --name "$title_pattern" 2>/dev/null)" ] || fail "the window stayed open after SIG$signal"
done
echo "SIGTERM, SIGINT and SIGHUP end the run with status 4"

# --- Ctrl+F9, the host key, in the new-password phase: the run ends at once
# as stopped from outside, the file untouched; F9 alone is a PC key as before.
fresh_drive hostkey
start_window_run hostkey
place_window
xdotool type --delay 60 "dusk"
wait_settled  # the new-password screen is painted before the next keys
xdotool type --delay 60 "ab"
xdotool key --delay 60 F9 ctrl+F9
finish_run
[ "$status" = 4 ] || fail "Ctrl+F9 ended the run with status $status, not 4"
cmp -s "$work/hostkey/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" || fail "Ctrl+F9 touched the password file"
[ -z "$(xdotool search --name "$title_pattern" 2>/dev/null)" ] || fail "the window stayed open after Ctrl+F9"
echo "Ctrl+F9 ends the run with status 4, the file untouched"
echo PASS
