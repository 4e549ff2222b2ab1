#!/usr/bin/env bash
# Budgets (CI): figures that come out the same on any machine, each checked
# against the limit written in tools/bench/budgets.txt, so that a change that
# makes one much larger fails here instead of being found in a benchmark later.
#   web-page-gzip             the built page's files, each gzip -9, summed (bytes)
#   terminal-*-frame, -star   bytes a terminal receives for the first frame and
#                             one star echo (tools/bench/pty_frames, the clock
#                             fixed by libfaketime, so the colours are the same)
#   headless-change-instructions  instructions of a whole headless change,
#                             the dynamic loader's included (valgrind's callgrind)
# Prints each figure, its limit and whether it is within; fails if any is not.
# Usage: scripts/budgets.sh [LIMITS-FILE]   (default tools/bench/budgets.txt)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
limits=${1:-$root/tools/bench/budgets.txt}
"$root/scripts/setup.sh" budgets
# shellcheck source=scripts/lib/build.sh
source "$root/scripts/lib/build.sh"

site=$("$root/scripts/build-web.sh" | tail -n 1)
build_preset bench >/dev/null
binary=$root/build/bench/src/noctivor
tools=$root/build/bench/tools
faketime_library=$(find /usr/lib -name libfaketime.so.1 | head -1)
[ -n "$faketime_library" ] || { echo "budgets: libfaketime not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh_drive() {
  rm -rf "$work/drive"
  mkdir "$work/drive"
  cp "$root/data/demo/DUSKVEIL.CFG" "$work/drive/"
}

declare -A measured
measured[web-page-gzip]=$(for file in "$site"/*; do gzip -9c "$file" | wc -c; done | awk '{ sum += $1 } END { print sum }')

# terminal_bytes NAME COLUMNS ROWS PIXEL_WIDTH PIXEL_HEIGHT GRAPHICS [VARIABLE=VALUE...]:
# the first frame and the star after the key d.
terminal_bytes() {
  local name=$1 columns=$2 rows=$3 width=$4 height=$5 graphics=$6 frame star
  shift 6
  fresh_drive
  { read -r frame; read -r star; } < <(env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color \
    "$tools/pty_frames" "$columns" "$rows" "$width" "$height" d -- \
    env LD_PRELOAD="$faketime_library" FAKETIME="@2024-01-01 12:00:00" NOCTIVOR_DISPLAY=terminal \
    NOCTIVOR_TERMINAL_GRAPHICS="$graphics" NOCTIVOR_DRIVE_C="$work/drive" "$@" "$binary")
  [ "${frame:-0}" -gt 0 ] && [ "${star:-0}" -gt 0 ] || { echo "budgets: no frame or no star in $name" >&2; exit 1; }
  measured[terminal-$name-frame]=$frame
  measured[terminal-$name-star]=$star
}
terminal_bytes cells-truecolor-80x24 80 24 0 0 cells NOCTIVOR_TERMINAL_COLOURS=truecolor
terminal_bytes cells-256-80x24 80 24 0 0 cells NOCTIVOR_TERMINAL_COLOURS=256
terminal_bytes cells-truecolor-160x50 160 50 0 0 cells NOCTIVOR_TERMINAL_COLOURS=truecolor
terminal_bytes sixel-640x384 80 24 640 384 sixel
terminal_bytes sixel-1600x1000 160 50 1600 1000 sixel
terminal_bytes kitty-640x384 80 24 640 384 kitty
terminal_bytes kitty-1600x1000 160 50 1600 1000 kitty
terminal_bytes kitty-4000x2400 500 200 4000 2400 kitty

# A whole change (DUSK to DUSK) under callgrind, in an environment of its own
# so that nothing of the caller's counts.
fresh_drive
printf 'duskdusk\r' >"$work/keys"
env -i PATH=/usr/bin:/bin NOCTIVOR_DISPLAY=headless NOCTIVOR_DRIVE_C="$work/drive" \
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/callgrind.log" \
  "$binary" <"$work/keys" >/dev/null 2>&1 || { echo "budgets: the headless change failed under valgrind" >&2; exit 1; }
measured[headless-change-instructions]=$(awk '/Collected :/ { print $NF }' "$work/callgrind.log")

failed=0
declare -A limited
printf '%-36s %12s %12s\n' figure measured limit
while read -r figure limit _; do
  case $figure in '' | '#'*) continue ;; esac
  limited[$figure]=1
  value=${measured[$figure]:-}
  if [ -z "$value" ]; then
    printf '%-36s %12s %12s  no such figure measured\n' "$figure" - "$limit"
    failed=1
  elif [ "$value" -gt "$limit" ]; then
    printf '%-36s %12s %12s  OVER BUDGET\n' "$figure" "$value" "$limit"
    failed=1
  else
    printf '%-36s %12s %12s\n' "$figure" "$value" "$limit"
  fi
done <"$limits"
for figure in "${!measured[@]}"; do
  [ -n "${limited[$figure]:-}" ] || { echo "budgets: $figure (${measured[$figure]}) has no limit in $limits" >&2; failed=1; }
done
[ "$failed" = 0 ] || { echo "budgets: a figure is over its limit in $limits" >&2; exit 1; }
