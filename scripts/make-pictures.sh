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
