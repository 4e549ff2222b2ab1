# shellcheck shell=bash
# Sourced by scripts/bench.sh: the benchmark of the terminal backend (not a test):
#   start to first frame on a pseudo-terminal of 80 x 24, the frame read as a
#   terminal reads it, against a C++ hello world on the same terminal; the
#   first frame in the kitty graphics protocol at 640 x 384 and 4000 x 2400 px;
#   in tmux panes of 80 x 24 and 160 x 50, in true colour and in 256 colours:
#   bytes written for the first full frame, for one star echo and for the
#   repaint in new colours before the new password (the frame's attributes
#   stay, its palette changes), with chafa's output for the very same picture
#   at the same cell size beside them, chafa too writing into a tmux pane;
#   idle CPU and wakeups over 5 s at the prompt.
# The clock is fixed for every run (libfaketime, from the same start), so the
# colours drawn from it are the same in noctivor's runs and in the picture
# given to chafa.
# Goals: first frame <= 1.25 x hello world, kitty's at 4000 x 2400 px <= 2 x
# its 640 x 384 one, star echo <= 64 bytes, full frame <= chafa's bytes, idle
# CPU <= 0.5 %.
# Usage: scripts/bench.sh terminal
# NOCTIVOR_BINARY=path measures that binary instead of building one.
: "${root:?the sourcing script sets root to the repository}"
"$root/scripts/setup.sh" test
"$root/scripts/setup.sh" bench

faketime_library=$(find /usr/lib -name libfaketime.so.1 | head -1)

# shellcheck source=scripts/lib/bench-common.sh
source "$root/scripts/lib/bench-common.sh"

# shellcheck source=scripts/lib/tmux.sh
source "$root/scripts/lib/tmux.sh"
end_recorded_programs() {
  for pid_file in "$work"/*.pid; do
    [ -f "$pid_file" ] && kill -TERM "$(cat "$pid_file")" 2>/dev/null || true
  done
}
tmux_workplace noctivor-bench end_recorded_programs

# `script` between the pane and the program records every byte the program
# writes; its log starts with one header line, which is not counted. The pid
# file holds the program's pid (the shell's, which exec hands over). The
# program runs on the fixed clock.
echo "@2024-01-01 12:00:00" >"$work/clock"
cat >"$work/pane.sh" <<PANE
name=\$1; shift
printf 'echo \$\$ >%s.pid; exec env LD_PRELOAD=%s FAKETIME="%s" %s\n' "\$name" "$faketime_library" \
  "\$(cat "$work/clock")" "\$*" >"\$name.command"
script -q -f -c "bash \$name.command" "\$name.log" >/dev/null
PANE

log_size() { stat -c %s "$work/$1.log" 2>/dev/null || echo 0; }
settle() {  # $1: run, $2: a size; waits until the log is past it and has not grown for 0.3 s
  local last now
  for _ in $(seq 100); do
    [ "$(log_size "$1")" -gt "$2" ] && break
    sleep 0.05
  done
  last=$(log_size "$1")
  for _ in $(seq 100); do
    sleep 0.3
    now=$(log_size "$1")
    [ "$now" = "$last" ] && break
    last=$now
  done
  echo "$last"
}

switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }

# measure NAME COLUMNS ROWS COLOURS: one run; prints the frame, star and repaint
# bytes, the CPU time used idle over 5 s in microseconds, and the wakeups then.
measure() {
  local name=$1 columns=$2 rows=$3 colours=$4
  mkdir -p "$work/$name.drive"
  cp "$root/data/demo/DUSKVEIL.CFG" "$work/$name.drive/DUSKVEIL.CFG"
  tmx new-session -d -s "$name" -x "$columns" -y "$rows" "bash $work/pane.sh $work/$name NOCTIVOR_DISPLAY=terminal \
NOCTIVOR_TERMINAL_COLOURS=$colours NOCTIVOR_DRIVE_C=$work/$name.drive $binary"
  local header frame star repaint pid before after woken_before woken_after mark
  for _ in $(seq 100); do
    [ -s "$work/$name.log" ] && break
    sleep 0.05
  done
  header=$(head -1 "$work/$name.log" | wc -c)
  frame=$(($(settle "$name" "$header") - header))
  pid=$(cat "$work/$name.pid")
  # Idle at the prompt: CPU time from the scheduler's own count, in nanoseconds.
  before=$(cut -d' ' -f1 "/proc/$pid/schedstat"); woken_before=$(switches "$pid")
  sleep 5
  after=$(cut -d' ' -f1 "/proc/$pid/schedstat"); woken_after=$(switches "$pid")
  mark=$(log_size "$name")
  tmx send-keys -t "$name" -l d
  star=$(($(settle "$name" "$mark") - mark))
  tmx send-keys -t "$name" -l us
  mark=$(settle "$name" "$mark")
  tmx send-keys -t "$name" -l k
  repaint=$(($(settle "$name" "$mark") - mark))
  # `script` outlives its pane's hangup, so the program is stopped by its pid.
  kill -TERM "$pid"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  tmx kill-session -t "$name" 2>/dev/null || true  # gone already when script ended with the program
  echo "$frame $star $repaint $(((after - before) / 1000)) $((woken_after - woken_before))"
}

# chafa_bytes TERMINAL-COLUMNS TERMINAL-ROWS COLUMNS ROWS COLOURS [chafa options]:
# the bytes a terminal receives from chafa drawing the first screen of a run,
# stretched to the cells noctivor gives its picture, in a tmux pane as noctivor.
chafa_bytes() {
  local terminal_columns=$1 terminal_rows=$2 columns=$3 rows=$4 colours=$5 name header footer
  shift 5
  name=$(basename "$(mktemp -u "$work/chafa.XXXXXX")")  # this runs in a subshell: no counter survives
  tmx new-session -d -s "$name" -x "$terminal_columns" -y "$terminal_rows" "bash $work/pane.sh $work/$name \
$(command -v chafa) --format symbols --colors $colours --size ${columns}x$rows --stretch $* $work/screen.png"
  for _ in $(seq 200); do
    grep -q '^Script done' "$work/$name.log" 2>/dev/null && break
    sleep 0.05
  done
  tmx kill-session -t "$name" 2>/dev/null || true
  # Between script's header line and the newline before its closing line.
  header=$(head -1 "$work/$name.log" | wc -c)
  footer=$(grep -b '^Script done' "$work/$name.log" | cut -d: -f1)
  echo $((footer - 1 - header))
}

# The first frame on a pseudo-terminal, against hello world on one.
mkdir -p "$work/first.drive"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/first.drive/DUSKVEIL.CFG"
read -r hello_ms _ libraries_ms _ own_ms own_bytes < <(
  env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color NOCTIVOR_DISPLAY=terminal NOCTIVOR_DRIVE_C="$work/first.drive" \
    "$tools/pty_first_frame" 40 80 24 "$tools/hello" -- "$tools/hello-libraries" -- "$binary" | tr '\n' ' '; echo)
printf 'first frame on an 80 x 24 pseudo-terminal (median of 40): noctivor %.2f ms (%d bytes);\n' "$own_ms" "$own_bytes"
printf '  hello world %.2f ms (%sx), hello world loading libpng and libtermkey %.2f ms (%sx)\n' "$hello_ms" \
  "$(awk -v a="$own_ms" -v b="$hello_ms" 'BEGIN { printf "%.2f", a / b }')" "$libraries_ms" \
  "$(awk -v a="$own_ms" -v b="$libraries_ms" 'BEGIN { printf "%.2f", a / b }')"

# The first frame in the kitty graphics protocol on a small text area and on
# a large one, against each other: the picture's cost as it grows.
mkdir -p "$work/kitty.drive"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/kitty.drive/DUSKVEIL.CFG"
kitty_frame() {  # COLUMNS ROWS PIXEL_WIDTH PIXEL_HEIGHT: the median milliseconds and bytes
  env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color NOCTIVOR_DISPLAY=terminal NOCTIVOR_TERMINAL_GRAPHICS=kitty \
    NOCTIVOR_DRIVE_C="$work/kitty.drive" "$tools/pty_first_frame" 20 "$@" "$binary"
}
read -r small_ms small_bytes < <(kitty_frame 80 24 640 384)
read -r large_ms large_bytes < <(kitty_frame 500 200 4000 2400)
printf 'first frame in kitty graphics (median of 20): 640 x 384 px %.2f ms (%d bytes), 4000 x 2400 px %.2f ms (%d bytes, %sx)\n' \
  "$small_ms" "$small_bytes" "$large_ms" "$large_bytes" "$(awk -v a="$large_ms" -v b="$small_ms" 'BEGIN { printf "%.2f", a / b }')"

# The picture: the first screenshot of a headless run on the same fixed clock,
# the very screen the terminal runs show first.
mkdir -p "$work/shots" "$work/shot.drive"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/shot.drive/DUSKVEIL.CFG"
LD_PRELOAD="$faketime_library" FAKETIME="$(cat "$work/clock")" NOCTIVOR_DISPLAY=headless \
  NOCTIVOR_SCREENSHOTS="$work/shots" NOCTIVOR_DRIVE_C="$work/shot.drive" "$binary" </dev/null >/dev/null 2>&1 || true
cp "$work/shots/0001.png" "$work/screen.png"

format='%-8s %-9s %-8s %10s %8s %9s %10s %12s %9s %8s\n'
# shellcheck disable=SC2059
printf "$format" terminal colours picture "full frame" chafa "chafa ▀▄" "star echo" "new colours" "idle CPU" "wakeups"
for size in 80x24 160x50; do
  columns=${size%x*}
  rows=${size#*x}
  # The picture's cells: the largest 4:3 picture, a row kept for the size note below 25 rows.
  picture_rows=$rows
  [ "$rows" -lt 25 ] && picture_rows=$((rows - 1))
  picture_columns=$(((picture_rows * 8 + 1) / 3))
  [ "$picture_columns" -gt "$columns" ] && picture_columns=$columns
  for colours in truecolor 256; do
    chafa_colours=full
    [ "$colours" = 256 ] && chafa_colours=256
    read -r frame star repaint idle_us woken < <(measure "bench$size$colours" "$columns" "$rows" "$colours")
    chafa_default=$(chafa_bytes "$columns" "$rows" "$picture_columns" "$picture_rows" "$chafa_colours")
    chafa_halves=$(chafa_bytes "$columns" "$rows" "$picture_columns" "$picture_rows" "$chafa_colours" --symbols vhalf)
    idle=$(awk -v us="$idle_us" 'BEGIN { printf "%.3f %%", us / 5e6 * 100 }')
    # shellcheck disable=SC2059
    printf "$format" "$size" "$colours" "${picture_columns}x$picture_rows" "$frame" "$chafa_default" "$chafa_halves" \
      "$star" "$repaint" "$idle" "$(awk -v w="$woken" 'BEGIN { printf "%.1f/s", w / 5 }')"
  done
done
echo "Bytes written. chafa draws the same first screen at the picture's cell size, with its default"
echo "symbols and with half blocks only (--symbols vhalf), into a pane as well. Idle CPU: share of one"
echo "core over 5 s at the prompt; wakeups: voluntary context switches a second then."

# In pixels: the bytes of the first frame, a star and the repaint in new
# colours, drawn through sixel and the kitty graphics protocol on a
# pseudo-terminal that gives its size in pixels (tmux passes no graphics),
# against chafa drawing the very same picture at the same pixel size in the
# same protocol: the headless screen scaled as noctivor scales it (each pixel
# the screen's pixel at its centre). For the star, chafa draws the rows of the
# picture's rectangle the star changed; for the repaint, the whole new-password screen.
# pixel_picture COLUMNS ROWS PIXEL_WIDTH PIXEL_HEIGHT: the picture's size, as
# the program lays it out in the whole cells of the text area.
pixel_picture() {
  local area_width=$(($3 / $1 * $1)) area_height=$(($4 / $2 * $2)) factor
  factor=$((area_width / 320))
  [ $((area_height / 240)) -lt "$factor" ] && factor=$((area_height / 240))
  echo $((320 * factor)) $((240 * factor))
}
# The rectangle in which the picture $2 (a headless screen scaled) differs from $1, as WxH+X+Y.
changed_part() {
  convert "$1" "$2" -compose difference -composite -threshold 0 -format '%@' info:
}
# chafa_pixel_bytes FORMAT COLUMNS ROWS PIXEL_WIDTH PIXEL_HEIGHT PICTURE: chafa's
# bytes for the picture at its own size.
chafa_pixel_bytes() {
  "$tools/pty_frames" "$2" "$3" "$4" "$5" -- chafa --format "$1" --scale 1 "$6"
}
# The three screens: the first, one star (after d) and the new colours (after dusk).
mkdir -p "$work/pixel-shots" "$work/pixel-shot.drive"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/pixel-shot.drive/DUSKVEIL.CFG"
printf dusk | LD_PRELOAD="$faketime_library" FAKETIME="$(cat "$work/clock")" NO_FAKE_STAT=1 NOCTIVOR_DISPLAY=headless \
  NOCTIVOR_SCREENSHOTS="$work/pixel-shots" NOCTIVOR_DRIVE_C="$work/pixel-shot.drive" "$binary" >/dev/null 2>&1 || true

echo
format='%-22s %-6s %-9s %11s %8s %10s %8s %12s %8s\n'
# shellcheck disable=SC2059
printf "$format" terminal protocol picture "full frame" chafa "star echo" chafa "new colours" chafa
for size in 80x24@640x384 100x39@1000x780 160x50@1600x1000; do
  cells=${size%@*} pixels=${size#*@}
  columns=${cells%x*} rows=${cells#*x} pixel_width=${pixels%x*} pixel_height=${pixels#*x}
  read -r width height < <(pixel_picture "$columns" "$rows" "$pixel_width" "$pixel_height")
  for shot in 0001 0002 0005; do
    convert "$work/pixel-shots/$shot.png" -sample "${width}x$height!" "PNG24:$work/pixels-$shot.png"
  done
  convert "$work/pixels-0002.png" -crop "$(changed_part "$work/pixels-0001.png" "$work/pixels-0002.png")" \
    +repage "PNG24:$work/pixels-star.png"
  for protocol in sixel kitty; do
    chafa_format=$protocol
    [ "$protocol" = sixel ] && chafa_format=sixels
    mkdir -p "$work/pixels.drive"
    cp "$root/data/demo/DUSKVEIL.CFG" "$work/pixels.drive/DUSKVEIL.CFG"
    read -r frame star _ repaint < <(env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color \
      "$tools/pty_frames" "$columns" "$rows" "$pixel_width" "$pixel_height" d us k -- \
      env LD_PRELOAD="$faketime_library" FAKETIME="$(cat "$work/clock")" NOCTIVOR_DISPLAY=terminal \
      NOCTIVOR_TERMINAL_GRAPHICS="$protocol" NOCTIVOR_DRIVE_C="$work/pixels.drive" "$binary" | tr '\n' ' '; echo)
    chafa_frame=$(chafa_pixel_bytes "$chafa_format" "$columns" "$rows" "$pixel_width" "$pixel_height" "$work/pixels-0001.png")
    chafa_star=$(chafa_pixel_bytes "$chafa_format" "$columns" "$rows" "$pixel_width" "$pixel_height" "$work/pixels-star.png")
    chafa_repaint=$(chafa_pixel_bytes "$chafa_format" "$columns" "$rows" "$pixel_width" "$pixel_height" "$work/pixels-0005.png")
    # shellcheck disable=SC2059
    printf "$format" "$cells, $pixels px" "$protocol" "${width}x$height" "$frame" "$chafa_frame" "$star" "$chafa_star" \
      "$repaint" "$chafa_repaint"
  done
done
echo "Bytes written on a pseudo-terminal of that size in cells and pixels (tools/bench/pty_frames), the"
echo "protocol forced. chafa draws the same screen scaled to the picture's size, in the same protocol;"
echo "for the star echo, the rectangle of the picture the star changed."

# The sixel encoder against libsixel's, handed the same palette, on the same first screen.
echo
if [ ! -x "$tools/sixel_encoders" ]; then
  echo "no sixel encoders compared: libsixel was not found when build/bench was configured"
  return 0
fi
format='%-10s %12s %10s %15s %13s\n'
# shellcheck disable=SC2059
printf "$format" picture "sixel bytes" "sixel ms" "libsixel bytes" "libsixel ms"
"$tools/sixel_encoders" "$work/pixel-shots/0001.png" 40 320x240 960x720 1280x960 |
  while read -r size bytes ms their_bytes their_ms; do
    # shellcheck disable=SC2059
    printf "$format" "$size" "$bytes" "$ms" "$their_bytes" "$their_ms"
  done
echo "Medians of 40 encodings each, interleaved (tools/bench/sixel_encoders)."
