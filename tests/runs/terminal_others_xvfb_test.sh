#!/usr/bin/env bash
# The real program in the terminals Debian ships that no one here wrote, each
# at its own default size on a virtual X server: mlterm (sixel), Konsole
# (110 x 28, where 2 x misses), foot (sixel; on cage, a headless Wayland
# compositor, as a user who is not root, shot by grim and typed at through
# TIOCSTI, since cage takes no keys from outside), xterm without graphics,
# urxvt, st, gnome-terminal and xfce4-terminal (VTE), and tmux and screen
# inside xterm (all cells). Where pixels are drawn, each screen is the
# headless screenshot of the same run scaled nearest-neighbour to the
# terminal's picture, pixel for pixel (within sixel's rounding), so nothing
# stands beside or below a star and no cursor shows; in the cells, where the
# terminal's cursor colour can be set, no pixel has it. In every one Ctrl-F9
# in the new-password phase ends the run with status 4, the file untouched,
# `stty -a` as before and no picture left. A terminal that is not installed,
# or cannot run here, is skipped, said why.
# Usage: bash terminal_others_xvfb_test.sh /path/to/noctivor   (exit 77: none ran)
set -uo pipefail
binary=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb xterm xdotool xwininfo import convert compare python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh test)"; exit 77; }
done
faketime_library=$(find /usr/lib -name libfaketime.so.1 2>/dev/null | head -1)
[ -n "$faketime_library" ] || { echo "skipped: libfaketime is not installed (scripts/setup.sh test)"; exit 77; }

# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
x_workplace # run_pid: the terminal under test
failures=0
fail() {
  echo "FAIL: $name: $*"
  [ -s "$work/run.err" ] && sed 's/^/  run: /' "$work/run.err"
  failures=$((failures + 1))
  return 1
}

start_xvfb 1280x1024 || { echo "FAIL: Xvfb did not start"; exit 1; }
unset WAYLAND_DISPLAY TMUX STY COLORTERM
chmod 755 "$work"

fixed_clock=(env LD_PRELOAD="$faketime_library" FAKETIME="2026-12-24 12:00:00" NO_FAKE_STAT=1 DONT_FAKE_MONOTONIC=1
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")

# The headless screens of the run typed below: before the first key (1), with
# two stars (3), and the new-password screen (5).
mkdir -p "$work/headless" "$work/shots"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/headless/"
printf 'dusk' | "${fixed_clock[@]}" NOCTIVOR_DISPLAY=headless NOCTIVOR_SCREENSHOTS="$work/shots" \
  NOCTIVOR_DRIVE_C="$work/headless" "$binary" >/dev/null 2>&1
for shot in 0001 0003 0005; do
  [ -f "$work/shots/$shot.png" ] || { echo "FAIL: the headless run left no screenshot $shot"; exit 1; }
done

# What runs in the terminal: the settings and the size noted first, then the
# program, its status and the settings again. Everything it writes is in
# $work/run, which a user who is not root may write too.
mkdir -p "$work/run"
chmod 777 "$work/run"
cat >"$work/run.sh" <<RUN
out=$work/run
# Where no keys can be sent to the terminal (cage), what is written to the
# pipe \$out/keys is put into the terminal's input as if typed (TIOCSTI).
if [ -n "\${NOCTIVOR_TEST_KEYS_PIPE:-}" ]; then
  python3 -c '
import fcntl, os, sys, termios
pipe = os.open(sys.argv[1], os.O_RDWR)
while True:
    for byte in os.read(pipe, 64):
        fcntl.ioctl(0, termios.TIOCSTI, bytes([byte]))
' "\$out/keys" </dev/tty 2>"\$out/keys.err" &
fi
# The size once it has stood for 0.3 s: some terminals settle theirs after starting.
size() { python3 -c 'import fcntl, struct, termios; print(*struct.unpack("HHHH", fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))))'; }
was=\$(size)
while sleep 0.3 && [ "\$(size)" != "\$was" ]; do was=\$(size); done
# The settings once the terminal has settled too (VTE sets iutf8 a moment after starting).
stty -a >"\$out/stty.before"
echo "\$was" >"\$out/size"
$(printf '%q ' "${fixed_clock[@]}")NOCTIVOR_DISPLAY=terminal NOCTIVOR_DRIVE_C="\$out/drive" "$binary" 2>"\$out/err"
echo \$? >"\$out/status"
stty -a >"\$out/stty.after"
exec sleep 600
RUN
chmod 644 "$work/run.sh"

wait_for() { # $1: a description; then a command that must succeed within 15 s
  local what=$1
  shift
  for _ in $(seq 300); do
    "$@" && return 0
    sleep 0.05
  done
  fail "$what"
}

# shot FILE: the terminal's window, or for foot the compositor's output.
shot() {
  if [ "$name" = foot ]; then
    runuser -u nobody -- env XDG_RUNTIME_DIR="$wayland_dir" WAYLAND_DISPLAY="$wayland_socket" grim "$work/run/grim.png" \
      2>/dev/null && convert "$work/run/grim.png" "PNG24:$1"
  else
    import -window "$window" "PNG24:$1" 2>/dev/null
  fi
}
# keys type --delay MS TEXT, keys key ctrl+F9: xdotool at the terminal's
# window; for foot the bytes foot sends, into the pipe.
keys() {
  if [ "$name" != foot ]; then
    xdotool "$@"
  elif [ "$1" = type ]; then
    printf '%s' "$4" >"$work/run/keys"
  else
    printf '\033[20;5~' >"$work/run/keys"  # Ctrl-F9 as foot's terminfo entry says it sends it
  fi
}

# Where the picture stands: the bounding box of the colour of its outermost
# outline (the top row and the left column), which nothing else shows.
locate_picture() { # $1: a screenshot, $2: the headless screen; sets picture_x, picture_y, found_width
  local corner box
  corner=$(convert "$work/shots/$2.png" -format '%[hex:p{0,0}]' info:)
  box=$(convert "$1" -fill black +opaque "#$corner" -fill white -opaque "#$corner" -format "%@" info: 2>/dev/null)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  found_width=${BASH_REMATCH[1]} picture_x=${BASH_REMATCH[3]} picture_y=${BASH_REMATCH[4]}
}
# The picture's size, worked out as the program does from the text area: the
# largest whole scale where it is 2 or more, else the largest 4:3 picture
# where 1.5 times fits, else scale 1.
picture_size() {
  read -r rows columns pixel_width pixel_height <"$work/run/size"
  local cell_width=$((pixel_width / columns)) cell_height=$((pixel_height / rows))
  local area_width=$((cell_width * columns)) area_height=$((cell_height * rows)) factor
  factor=$((area_width / 320))
  [ $((area_height / 240)) -lt "$factor" ] && factor=$((area_height / 240))
  if [ "$factor" -eq 1 ] && [ $((area_width * 2)) -ge 960 ] && [ $((area_height * 2)) -ge 720 ]; then
    height=$((area_width * 3 / 4))
    [ "$area_height" -lt "$height" ] && height=$area_height
    width=$((height * 4 / 3))
  else
    width=$((320 * factor)) height=$((240 * factor))
  fi
  # shellcheck disable=SC2034 # read in the conditions given to wait_for
  lit_limit=$((cell_width * cell_height * 2))
}
# Each pixel the screen's pixel at its centre; a centre on the line between
# two takes the later, as the program does.
expected_of() {
  convert "$work/shots/$1.png" -define sample:offset=50.001 -sample "${width}x$height!" "PNG24:$work/expected-$1.png"
}
differing() { compare -metric AE -fuzz 1% "$work/expected-$1.png" "$work/picture.png" null: 2>&1; }
# The picture stays where the first screen showed it; the later screens'
# outermost colours may be the terminal's own menus' too.
shows() {
  shot "$work/window.png" || return 1
  if [ -z "$picture_x" ]; then
    locate_picture "$work/window.png" "$1" && [ "$found_width" = "$width" ] || { picture_x=""; return 1; }
  fi
  convert "$work/window.png" -crop "${width}x$height+$picture_x+$picture_y" +repage "PNG24:$work/picture.png" &&
    [ "$(differing "$1")" = 0 ]
}
expect_shows() { # $1: a headless screen, $2: what it is
  expected_of "$1"
  for _ in $(seq 200); do
    shows "$1" && return 0
    sleep 0.05
  done
  cp "$work/window.png" "/tmp/noctivor-$name-failed.png"
  cp "$work/expected-$1.png" "/tmp/noctivor-$name-expected.png"
  [ -n "$picture_x" ] && cp "$work/picture.png" "/tmp/noctivor-$name-picture.png"
  if [ -z "$picture_x" ]; then
    fail "$2: no picture $width pixels wide found (the outline found is ${found_width:-none}; see /tmp/noctivor-$name-failed.png)"
  else
    fail "$2: $(differing "$1") of $((width * height)) pixels differ from the headless screen (see /tmp/noctivor-$name-failed.png)"
  fi
}
# Pixels of the cursor's colour (#01FE01, which no colour of the 6-bit
# palette widens to and no average of the cells comes to in practice).
cursor_pixels() { convert "$1" -fill black +opaque '#01FE01' -fill white -opaque '#01FE01' -format '%[fx:int(mean*w*h+0.5)]' info:; }

# launch NAME: starts the terminal with run.sh, sets run_pid and mode
# (pixels or cells) and cursor_colour (yes where the cursor is #01FE01);
# returns 2 with the reason in $skipped when it cannot run here.
launch() {
  skipped="" cursor_colour=no mode=cells window_class=""
  local instance=noctivor-$1
  case $1 in
    mlterm)
      command -v mlterm >/dev/null || { skipped="mlterm is not installed"; return 2; }
      mode=pixels
      mlterm --name "$instance" --blink=false -b black -f white --crbg '#01FE01' -e bash "$work/run.sh" >/dev/null 2>&1 &
      cursor_colour=yes
      ;;
    konsole)
      command -v konsole >/dev/null || { skipped="konsole is not installed"; return 2; }
      mode=pixels
      # Its default profile and size (110 x 28), as a user who never set one sees it.
      HOME="$work/home-konsole" QT_QPA_PLATFORM=xcb konsole --nofork --name "$instance" -e bash "$work/run.sh" \
        >/dev/null 2>&1 &
      ;;
    foot)
      command -v foot >/dev/null && command -v cage >/dev/null && command -v grim >/dev/null ||
        { skipped="foot, cage or grim is not installed"; return 2; }
      # A compositor of its own, headless, as a user who is not root (wlroots
      # refuses root); the program's keys go in through the pipe, since cage
      # takes none from outside.
      wayland_dir="$work/wayland"
      mkdir -p "$wayland_dir" && chown nobody "$wayland_dir" && chmod 700 "$wayland_dir" ||
        { skipped="no user nobody to run cage as"; return 2; }
      mkfifo -m 666 "$work/run/keys"
      runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$work/run" XDG_RUNTIME_DIR="$wayland_dir" \
        WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 NOCTIVOR_TEST_KEYS_PIPE=1 \
        cage -- foot bash "$work/run.sh" >"$work/cage.log" 2>&1 &
      mode=pixels
      ;;
    xterm)
      xterm -name "$instance" -fn fixed -b 0 -bg black -fg white -cr '#01FE01' -e bash "$work/run.sh" &
      cursor_colour=yes
      ;;
    urxvt)
      command -v urxvt >/dev/null || { skipped="urxvt is not installed"; return 2; }
      urxvt -name "$instance" -bg black -fg white -cr '#01FE01' -e bash "$work/run.sh" &
      cursor_colour=yes
      ;;
    st)
      command -v stterm >/dev/null || { skipped="stterm is not installed"; return 2; }
      stterm -n "$instance" -e bash "$work/run.sh" 2>/dev/null &
      ;;
    gnome-terminal)
      command -v gnome-terminal >/dev/null && command -v dbus-run-session >/dev/null ||
        { skipped="gnome-terminal is not installed"; return 2; }
      # Its server is started over a session bus of its own, and its window is the server's.
      # In a process group of its own, ended as a whole: the bus's daemon and
      # what it started (the terminal's server, the accessibility bus) outlive
      # dbus-run-session when it is stopped.
      HOME="$work/home-gnome" setsid dbus-run-session -- gnome-terminal --wait -- bash "$work/run.sh" >/dev/null 2>&1 &
      window_class=Gnome-terminal
      run_group=yes
      ;;
    xfce4-terminal)
      command -v xfce4-terminal >/dev/null || { skipped="xfce4-terminal is not installed"; return 2; }
      HOME="$work/home-xfce" xfce4-terminal --disable-server -x bash "$work/run.sh" >/dev/null 2>&1 &
      ;;
    tmux)
      command -v tmux >/dev/null || { skipped="tmux is not installed"; return 2; }
      xterm -name "$instance" -tn xterm-256color -fn fixed -b 0 -bg black -fg white -cr '#01FE01' \
        -e tmux -L "noctivor-$$" -f /dev/null new-session bash "$work/run.sh" &
      cursor_colour=yes
      ;;
    screen)
      command -v screen >/dev/null || { skipped="screen is not installed"; return 2; }
      xterm -name "$instance" -tn xterm-256color -fn fixed -b 0 -bg black -fg white -cr '#01FE01' \
        -e env SCREENDIR="$work/screens" screen -c /dev/null -S "noctivor-$$" bash "$work/run.sh" &
      cursor_colour=yes
      ;;
  esac
  run_pid=$!
}

# The terminal's window, by the name given to it (some give it as the class),
# or by the terminal's process.
find_window() {
  window=$({
    xdotool search --onlyvisible --classname "^noctivor-$name\$"
    xdotool search --onlyvisible --class "^${window_class:-noctivor-$name}\$"
    xdotool search --onlyvisible --pid "$run_pid"
  } 2>/dev/null | head -1)
  [ -n "$window" ]
}

run_in() { # $1: the terminal
  name=$1
  rm -rf "${work:?}/run/"* && mkdir -p "$work/run/drive" "$work/screens" && chmod 700 "$work/screens"
  cp "$root/data/demo/DUSKVEIL.CFG" "$work/run/drive/"
  chmod -R a+rwX "$work/run"
  picture_x="" picture_y=""
  launch "$name"
  if [ -n "$skipped" ]; then
    echo "skipped: $name: $skipped"
    return 0
  fi
  ran=$((ran + 1))
  wait_for "the terminal did not start the run" test -s "$work/run/size" || return 1
  if [ "$name" = foot ]; then
    wayland_socket=$(find "$wayland_dir" -name 'wayland-[0-9]*' ! -name '*.lock' -printf '%f\n' | head -1)
  else
    wait_for "no window" find_window || return 1
    xdotool windowfocus "$window" 2>/dev/null
  fi
  picture_size
  if [ "$mode" = pixels ]; then
    expect_shows 0001 "the first screen" || return 1
    keys type --delay 50 du
    if [ "$name" = foot ] && sleep 0.5 && grep -q "Errno" "$work/run/keys.err" 2>/dev/null; then
      cat "$work/run/keys.err"; echo "skipped: $name: this kernel puts no bytes into a terminal's input (TIOCSTI), and cage takes no keys from outside"
      ran=$((ran - 1))
      return 0
    fi
    expect_shows 0003 "the screen with two stars" || return 1
    keys type --delay 50 sk
    expect_shows 0005 "the new-password screen" || return 1
  else
    # Cells: the first screen, then after the password the frame painted anew.
    wait_for "nothing drawn" eval 'shot "$work/first.png" && [ "$(lit "$work/first.png")" -gt $((lit_limit * 20)) ]' ||
      return 1
    sleep 0.3
    shot "$work/first.png"
    keys type --delay 50 dusk
    wait_for "the password was not taken" eval 'shot "$work/window.png" &&
      [ "$(compare -metric AE "$work/first.png" "$work/window.png" null: 2>&1)" -gt $((lit_limit * 20)) ]' || return 1
  fi
  if [ "$cursor_colour" = yes ]; then
    sleep 0.3
    shot "$work/window.png"
    [ "$(cursor_pixels "$work/window.png")" = 0 ] || fail "the cursor shows during the run" || return 1
  fi
  keys key ctrl+F9
  wait_for "Ctrl-F9 did not end the run" test -s "$work/run/stty.after" || return 1
  [ "$(cat "$work/run/status")" = 4 ] || fail "Ctrl-F9 ended the run with status $(cat "$work/run/status"), not 4" || return 1
  cmp -s "$work/run/drive/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" || fail "the password file changed" || return 1
  # The size is the window's, which some terminals settle only after starting.
  local size='s/rows [0-9]*; columns [0-9]*;//'
  diff <(sed "$size" "$work/run/stty.before") <(sed "$size" "$work/run/stty.after") >"$work/stty.diff" ||
    fail "the terminal's settings are not back: $(cat "$work/stty.diff")" || return 1
  # No picture left: its outline's colour gone, and far fewer pixels lit than
  # while it stood (a menu bar or a status line may stay).
  # No picture left: in pixels, not half of its place as it was; in cells, not
  # a quarter of the pixels that are not the commonest colour (the
  # background): a menu bar may stay.
  if [ "$mode" = pixels ]; then
    wait_for "the picture stayed after the end" eval 'shows 0005; [ "$(differing 0005)" -gt $((width * height / 2)) ]' ||
      return 1
  else
    wait_for "the picture stayed after the end" eval 'shot "$work/after.png" &&
      [ $(($(busy "$work/after.png") * 4)) -lt "$(busy "$work/first.png")" ]' || {
      cp "$work/after.png" "/tmp/noctivor-$name-after.png"
      echo "  pixels off the background during the run $(busy "$work/first.png"), after it $(busy "$work/after.png")"
      return 1
    }
  fi
  [ "$mode" = pixels ] && mode="pixels, ${width}x$height"
  echo "ok: $name: $mode, Ctrl-F9 ends the run with status 4, terminal restored"
}
lit() { convert "$1" -threshold 0 -format '%[fx:int(mean*w*h+0.5)]' info:; }
busy() {
  local all commonest
  all=$(convert "$1" -format '%[fx:w*h]' info:)
  commonest=$(convert "$1" -format %c histogram:info:- | sort -rn | awk -F: 'NR == 1 { print $1 + 0 }')
  echo $((all - commonest))
}

ran=0
for terminal in ${NOCTIVOR_TEST_TERMINALS:-mlterm konsole foot xterm urxvt st gnome-terminal xfce4-terminal tmux screen}; do
  run_in "$terminal"
  [ -n "${run_group:-}" ] && kill -- "-$run_pid" 2>/dev/null
  [ -n "$run_pid" ] && { kill "$run_pid" 2>/dev/null; wait "$run_pid" 2>/dev/null; }
  run_pid=""
  run_group=""
  [ "$terminal" = tmux ] && tmux -L "noctivor-$$" kill-server 2>/dev/null
  [ "$terminal" = screen ] && SCREENDIR="$work/screens" screen -S "noctivor-$$" -X quit >/dev/null 2>&1
done
[ "$failures" -eq 0 ] || { echo "FAIL: $failures terminals"; exit 1; }
[ "$ran" -gt 0 ] || { echo "skipped: none of the terminals is installed (scripts/setup.sh test)"; exit 77; }
echo "ok: $ran terminals"
