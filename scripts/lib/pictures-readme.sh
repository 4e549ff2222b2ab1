# shellcheck shell=bash
# Sourced by scripts/make-pictures.sh.
# Makes the README's pictures in docs/pictures/ from real headless runs of
# noctivor on a temporary drive C: holding the demo password file (DUSK):
#   verify.png        the verify screen after three correct keys
#   new-password.png  the new-password screen after two characters
#   paintings.png     paintings of several runs, tiled
#   paintings.gif     the same paintings one after another
# Every painting is arranged from the clock's whole second, so the runs are a
# second apart and each picture set differs from the last.
# Usage: scripts/make-pictures.sh readme [number of runs for the paintings, default 4]
: "${root:?the sourcing script sets root to the repository}"
: "${program:?the sourcing script sets program}"
runs=${1:-4}

# Debian's ImageMagick by its full path: another `convert` may come first in PATH.
convert=/usr/bin/convert
montage=/usr/bin/montage
for tool in "$convert" "$montage"; do
  [ -x "$tool" ] || { echo "make-pictures readme: $tool is missing (Debian package imagemagick)" >&2; exit 1; }
done


work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$root/docs/pictures"
mkdir -p "$out"

# One headless run: a fresh drive C:, the given keys on standard input, the
# screenshots (one before every key awaited, one at the end) in $work/run-NAME.
run() {
  local name=$1 keys=$2 want=$3 status=0
  mkdir -p "$work/drive-$name" "$work/run-$name"
  cp "$root/data/demo/DUSKVEIL.CFG" "$work/drive-$name/DUSKVEIL.CFG"
  printf '%b' "$keys" | env -u NOCTIVOR_PERMUTATION_TEXT NOCTIVOR_DISPLAY=headless \
    NOCTIVOR_DRIVE_C="$work/drive-$name" NOCTIVOR_SCREENSHOTS="$work/run-$name" "$program" || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "make-pictures readme: run $name ended with status $status, not $want" >&2
    exit 1
  fi
}

# Three times the size, each VGA pixel a square block, no smoothing.
enlarge() { "$convert" "$1" -filter point -resize 300% -strip "$2"; }

# DUSK, then NOC and Enter: a whole run that saves the new password.
# Shot 4 stands before the fourth key (three stars), shot 7 before the third
# new character (two stars).
run screens 'DUSKNOC\r' 0
enlarge "$work/run-screens/0004.png" "$out/verify.png"
enlarge "$work/run-screens/0007.png" "$out/new-password.png"

# Each run paints twice: the verify screen (shot 1) and, after DUSK, the
# new-password screen (shot 5); then its input ends (status 3).
firsts=()
seconds=()
for ((i = 1; i <= runs; i++)); do
  sleep 1
  run "paint$i" 'DUSK' 3
  firsts+=("$work/run-paint$i/0001.png")
  seconds+=("$work/run-paint$i/0005.png")
done

# One column a run: its first painting above its second.
"$montage" "${firsts[@]}" "${seconds[@]}" -tile "${runs}x2" -geometry +6+6 -background '#202020' -strip \
  "$out/paintings.png"
frames=()
for ((i = 0; i < runs; i++)); do frames+=("${firsts[i]}" "${seconds[i]}"); done
"$convert" -delay 120 -loop 0 "${frames[@]}" -filter point -resize 200% -strip "$out/paintings.gif"

ls -l "$out"
