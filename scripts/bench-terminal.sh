#!/usr/bin/env bash
# Benchmark of the terminal backend (not a test), in tmux panes of 80 x 24 and
# 160 x 50, in true colour and in 256 colours:
#   bytes written for the first full frame, for one star echo and for the
#   repaint in new colours before the new password (the frame's attributes
#   stay, its palette changes), with chafa's output for the same picture at the
#   same cell size beside them; idle CPU over 5 s at the prompt.
# Goals: star echo <= 64 bytes, full frame <= chafa's bytes, idle CPU <= 0.5 %.
# Usage: scripts/bench-terminal.sh
# NOCTIVOR_BINARY=path measures that binary instead of building one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
if ! command -v chafa >/dev/null; then
  echo "noctivor: installing chafa for the comparison" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends chafa >/dev/null
fi

binary=${NOCTIVOR_BINARY:-}
if [ -z "$binary" ]; then
  "$root/scripts/build.sh" "$root/build/bench-terminal" -DNOCTIVOR_TESTS=OFF >/dev/null
  binary="$root/build/bench-terminal/src/noctivor"
fi

work=$(mktemp -d)
socket="noctivor-bench-$$"
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  for pid_file in "$work"/*.pid; do
    [ -f "$pid_file" ] && kill -TERM "$(cat "$pid_file")" 2>/dev/null || true
  done
  tmx kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
tmx new-session -d -s keep -x 80 -y 24 "sleep 600"

# `script` between the pane and the program records every byte the program
# writes; its log starts with one header line, which is not counted. The pid
# file holds the program's pid (the shell's, which exec hands over).
cat >"$work/pane.sh" <<'PANE'
name=$1; shift
script -q -f -c "bash -c 'echo \$\$ >$name.pid; exec env $*'" "$name.log" >/dev/null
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

# measure NAME COLUMNS ROWS COLOURS: one run; prints the frame, star and repaint
# bytes and the CPU time used idle over 5 s, in microseconds.
measure() {
  local name=$1 columns=$2 rows=$3 colours=$4
  mkdir -p "$work/$name.drive"
  cp "$root/data/demo/DUSKVEIL.CFG" "$work/$name.drive/DUSKVEIL.CFG"
  tmx new-session -d -s "$name" -x "$columns" -y "$rows" "bash $work/pane.sh $work/$name NOCTIVOR_DISPLAY=terminal \
NOCTIVOR_TERMINAL_COLOURS=$colours NOCTIVOR_DRIVE_C=$work/$name.drive $binary"
  local header frame star repaint pid before after mark
  for _ in $(seq 100); do
    [ -s "$work/$name.log" ] && break
    sleep 0.05
  done
  header=$(head -1 "$work/$name.log" | wc -c)
  frame=$(($(settle "$name" "$header") - header))
  pid=$(cat "$work/$name.pid")
  # Idle at the prompt: CPU time from the scheduler's own count, in nanoseconds.
  before=$(cut -d' ' -f1 "/proc/$pid/schedstat")
  sleep 5
  after=$(cut -d' ' -f1 "/proc/$pid/schedstat")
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
  echo "$frame $star $repaint $(((after - before) / 1000))"
}

# chafa_bytes COLUMNS ROWS COLOURS [chafa options]: chafa's output for the
# first screen of a run, stretched to the cells noctivor gives its picture.
chafa_bytes() {
  local columns=$1 rows=$2 colours=$3
  shift 3
  chafa --format symbols --colors "$colours" --size "${columns}x${rows}" --stretch "$@" "$work/screen.png" | wc -c
}

# The picture: the headless run's first screenshot, the screen the terminal shows first.
mkdir -p "$work/shots" "$work/shot.drive"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/shot.drive/DUSKVEIL.CFG"
NOCTIVOR_DISPLAY=headless NOCTIVOR_SCREENSHOTS="$work/shots" NOCTIVOR_DRIVE_C="$work/shot.drive" "$binary" \
  </dev/null >/dev/null 2>&1 || true
cp "$work/shots/0001.png" "$work/screen.png"

format='%-8s %-9s %-8s %10s %8s %9s %10s %12s %9s\n'
# shellcheck disable=SC2059
printf "$format" terminal colours picture "full frame" chafa "chafa ▀▄" "star echo" "new colours" "idle CPU"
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
    read -r frame star repaint idle_us < <(measure "bench$size$colours" "$columns" "$rows" "$colours")
    chafa_default=$(chafa_bytes "$picture_columns" "$picture_rows" "$chafa_colours")
    chafa_halves=$(chafa_bytes "$picture_columns" "$picture_rows" "$chafa_colours" --symbols vhalf)
    idle=$(awk -v us="$idle_us" 'BEGIN { printf "%.3f %%", us / 5e6 * 100 }')
    # shellcheck disable=SC2059
    printf "$format" "$size" "$colours" "${picture_columns}x$picture_rows" "$frame" "$chafa_default" "$chafa_halves" \
      "$star" "$repaint" "$idle"
  done
done
echo "Bytes written. chafa draws the same first screen at the picture's cell size, with its default"
echo "symbols and with half blocks only (--symbols vhalf). Idle CPU: share of one core over 5 s at the prompt."
