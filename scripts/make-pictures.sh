#!/usr/bin/env bash
# Makes the pictures that come from real runs of noctivor: the README's, the
# desktop icon's and the web page's. Each run arranges its colours from the
# clock, so every making gives other ones.
# Usage: scripts/make-pictures.sh readme|icons|web|all [OPTIONS]
#   readme [RUNS]         docs/pictures/: the verify and new-password screens,
#                         the paintings of RUNS runs (default 4), tiled and animated
#   icons                 data/icons/hicolor/SIZExSIZE/apps/noctivor.png, 16 to 256
#   web [--still-only]    web/first-screen.png, and the page's pictures in
#                         docs/pictures/ from runs in Chromium
#   all                   each of them in turn
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/make-pictures.sh readme|icons|web|all [OPTIONS]"
which=${1:?$usage}
shift
"$root/scripts/setup.sh" test
# shellcheck source=scripts/lib/build.sh
source "$root/scripts/lib/build.sh"

build_preset demo >/dev/null
program="$root/build/demo/src/noctivor"

# first_screen PNG: the first screen of a headless run on a copy of the demo
# password file (the verify prompt), its input ending at the first key awaited
# (status 3).
first_screen() {
  local out=$1 scratch status=0
  scratch=$(mktemp -d)
  mkdir -p "$scratch/drive" "$scratch/shots"
  cp "$root/data/demo/DUSKVEIL.CFG" "$scratch/drive/DUSKVEIL.CFG"
  env -u NOCTIVOR_PERMUTATION_TEXT NOCTIVOR_SCREENSHOTS="$scratch/shots" \
    "$program" --display=headless -C "$scratch/drive" </dev/null || status=$?
  if [ "$status" -ne 3 ]; then
    echo "make-pictures: the first screen's run ended with status $status, not 3" >&2
    rm -rf "$scratch"
    return 1
  fi
  cp "$scratch/shots/0001.png" "$out"
  rm -rf "$scratch"
}

# Each piece in a subshell of its own: its variables, traps and clean-up stay there.
pictures() {
  local piece=$1
  shift
  # shellcheck disable=SC1090
  (source "$root/scripts/lib/pictures-$piece.sh" "$@")
}

case $which in
  readme | icons | web) pictures "$which" "$@" ;;
  all) for piece in readme icons web; do pictures "$piece"; done ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
