#!/usr/bin/env bash
# The real program in real terminals that draw pixels, on a virtual X server:
# xterm as a VT340 with 256 colour registers (sixel) and kitty with software
# OpenGL (its graphics protocol). A whole run in each, on a fixed clock: the
# terminal's window shows the headless screenshots of the same run scaled
# nearest-neighbour to the terminal's picture, pixel for pixel within the
# colour rounding of sixel's percents; a star changes only the rows of its
# line; after the end no picture is left and `stty -a` reads as before.
# Usage: bash terminal_pixels_xvfb_test.sh /path/to/noctivor   (exit 77: skipped)
set -uo pipefail
binary=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb xterm kitty xdotool xwininfo import convert compare python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh test)"; exit 77; }
done
faketime_library=$(find /usr/lib -name libfaketime.so.1 2>/dev/null | head -1)
[ -n "$faketime_library" ] || { echo "skipped: libfaketime is not installed (scripts/setup.sh test)"; exit 77; }

# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
x_workplace  # run_pid: the terminal under test
fail() { echo "FAIL: $*"; [ -f "$work/run.err" ] && sed 's/^/  run: /' "$work/run.err"; exit 1; }

start_xvfb 1280x1024 || fail "Xvfb did not start"
unset WAYLAND_DISPLAY TMUX STY

# The clock stands still (the colours are drawn from it); file times stay real,
# or the save's check that the file did not change would refuse. A sanitizer
# build is told to accept a library preloaded before its runtime.
fixed_clock=(env LD_PRELOAD="$faketime_library" FAKETIME="2026-12-24 12:00:00" NO_FAKE_STAT=1 DONT_FAKE_MONOTONIC=1
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")

fresh_drive() {
  rm -rf "${work:?}/${1:?}" && mkdir -p "$work/$1"
  cp "$root/data/demo/DUSKVEIL.CFG" "$work/$1/DUSKVEIL.CFG"
}

# The headless screens of the run typed below: before the first key (1), with
# two stars (3), and the new-password screen (5).
fresh_drive headless
mkdir -p "$work/shots"
printf 'dusk' | "${fixed_clock[@]}" NOCTIVOR_DISPLAY=headless NOCTIVOR_SCREENSHOTS="$work/shots" \
  NOCTIVOR_DRIVE_C="$work/headless" "$binary" >/dev/null 2>&1
for shot in 0001 0003 0005; do [ -f "$work/shots/$shot.png" ] || fail "the headless run left no screenshot $shot"; done

# What runs in the terminal: the settings and the size in cells and pixels
# noted first, then the program, its status, and the settings again.
cat >"$work/run.sh" <<RUN
stty -a >"$work/stty.before"
python3 -c 'import fcntl, struct, termios; print(*struct.unpack("HHHH", fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))))' >"$work/size"
$(printf '%q ' "${fixed_clock[@]}")NOCTIVOR_DISPLAY=terminal NOCTIVOR_DRIVE_C="$work/drive" "$binary" 2>"$work/run.err"
echo \$? >"$work/status"
stty -a >"$work/stty.after"
exec sleep 600
RUN

wait_for() {  # $1: a description; then a command that must succeed within 10 s
  local what=$1
  shift
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.05
  done
  fail "$what"
}

# The picture's place, worked out as the program does from the text area.
lay_out() {  # $1: sixel or kitty
  read -r rows columns pixel_width pixel_height <"$work/size"
  [ "$pixel_width" -gt 0 ] || fail "the terminal gives no size in pixels"
  cell_width=$((pixel_width / columns)) cell_height=$((pixel_height / rows))
  local area_width=$((cell_width * columns)) area_height=$((cell_height * rows))
  factor=$((area_width / 320))
  [ $((area_height / 240)) -lt "$factor" ] && factor=$((area_height / 240))
  [ "$factor" -ge 1 ] || fail "the terminal is smaller than 320 x 240 pixels"
  width=$((320 * factor)) height=$((240 * factor))
  local left=$(((area_width - width) / 2)) top=$(((area_height - height) / 2))
  # kitty centres its grid of cells in the window; xterm without a border starts it at the corner.
  local grid_x=0 grid_y=0
  if [ "$1" = kitty ]; then
    read -r window_width window_height < <(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
    grid_x=$(((window_width - area_width) / 2)) grid_y=$(((window_height - area_height) / 2))
  fi
  if [ "$1" = kitty ]; then
    picture_x=$((grid_x + left)) picture_y=$((grid_y + top))
  else  # on the nearest cell's corner
    local column=$(((left + cell_width / 2) / cell_width)) row=$(((top + cell_height / 2) / cell_height))
    [ "$column" -gt $(((area_width - width) / cell_width)) ] && column=$(((area_width - width) / cell_width))
    [ "$row" -gt $(((area_height - height) / cell_height)) ] && row=$(((area_height - height) / cell_height))
    picture_x=$((column * cell_width)) picture_y=$((row * cell_height))
  fi
}

window_shot() { import -window "$window" "PNG24:$work/window.png" 2>/dev/null; }
picture_shot() {  # the picture's place in the window, to $1
  window_shot && convert "$work/window.png" -crop "${width}x$height+$picture_x+$picture_y" +repage "PNG24:$1"
}
# The headless screen $1 scaled as the terminal shows it, each pixel the
# screen's pixel at its centre.
expected_of() { convert "$work/shots/$1.png" -sample "${width}x$height!" "PNG24:$work/expected-$1.png"; }
differing() { compare -metric AE -fuzz 1% "$work/expected-$1.png" "$work/picture.png" null: 2>&1; }
shows() { picture_shot "$work/picture.png" && [ "$(differing "$1")" = 0 ]; }
expect_shows() {  # $1: a headless screen, $2: what it is
  expected_of "$1"
  for _ in $(seq 200); do
    shows "$1" && return 0
    sleep 0.05
  done
  cp "$work/picture.png" "/tmp/noctivor-$mode-failed.png"
  fail "$mode: $2: $(differing "$1") of $((width * height)) pixels differ from the headless screen (see /tmp/noctivor-$mode-failed.png)"
}
# The rows of the window that differ between two shots, as "first last".
changed_rows() {
  convert "$1" "$2" -compose difference -composite -threshold 0 -format '%@' info: |
    sed -n 's/^\([0-9]*\)x\([0-9]*\)+[0-9]*+\([0-9]*\)$/\3 \2/p' | awk '{ print $1, $1 + $2 - 1 }'
}

run_in() {  # $1: sixel or kitty
  mode=$1
  fresh_drive drive
  rm -f "$work/status" "$work/size" "$work/stty.before" "$work/stty.after" "$work/run.err"
  if [ "$mode" = sixel ]; then
    xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -xrm 'XTerm*maxGraphicSize: 1280x1024' \
      -fn fixed -b 0 -bg black -fg white -geometry 160x60+0+0 -name noctivor-sixel -e bash "$work/run.sh" &
  else
    LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no -o initial_window_width=1000 \
      -o initial_window_height=780 -o window_padding_width=0 -o background=#000000 -o cursor_blink_interval=0 \
      --name noctivor-kitty bash "$work/run.sh" >/dev/null 2>&1 &
  fi
  run_pid=$!
  wait_for "$mode: the terminal did not start the run" test -s "$work/size"
  # Found by the instance name of its class: the program sets the window's title.
  window=$(xdotool search --classname "^noctivor-$mode\$" 2>/dev/null | head -1)
  [ -n "$window" ] || fail "$mode: no terminal window"
  xdotool windowfocus "$window" 2>/dev/null
  lay_out "$mode"
  expect_shows 0001 "the first screen"
  cp "$work/picture.png" "$work/before-stars.png"
  xdotool type --delay 50 du
  expect_shows 0003 "the screen with two stars"
  # Only the rows of the stars' line changed: those the headless screens differ in, scaled.
  read -r first last < <(changed_rows "$work/before-stars.png" "$work/picture.png")
  read -r line_first line_last < <(changed_rows "$work/shots/0001.png" "$work/shots/0003.png")
  [ -n "${first:-}" ] && [ -n "${line_first:-}" ] || fail "$mode: the stars changed nothing"
  [ "$first" -ge $((line_first * height / 200)) ] && [ "$last" -le $(((line_last + 1) * height / 200)) ] ||
    fail "$mode: the stars changed rows $first-$last, beyond those of lines $line_first-$line_last"
  xdotool type --delay 50 sk
  expect_shows 0005 "the new-password screen"
  xdotool type --delay 50 abc
  xdotool key Return
  wait_for "$mode: the run did not end" test -s "$work/stty.after"
  [ "$(cat "$work/status")" = 0 ] || fail "$mode: the run ended with status $(cat "$work/status")"
  cmp -s "$work/drive/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" && fail "$mode: the new password was not saved"
  cmp -s "$work/stty.before" "$work/stty.after" || fail "$mode: the terminal's settings are not back"
  # No picture left: the window is black but for the cursor.
  window_shot
  lit=$(convert "$work/window.png" -threshold 0 -format '%[fx:int(mean*w*h+0.5)]' info:)
  [ "$lit" -le $((cell_width * cell_height * 2)) ] || fail "$mode: $lit pixels still lit after the end"
  kill "$run_pid" 2>/dev/null
  wait "$run_pid" 2>/dev/null
  run_pid=""
  echo "ok: $mode in $( [ "$mode" = sixel ] && echo xterm || echo kitty ), ${width}x$height at $picture_x,$picture_y"
}

run_in sixel
run_in kitty
echo "ok: the whole run pixel for pixel in sixel and in the kitty graphics protocol"
