#!/usr/bin/env bash
# The benchmarks (not tests): each measures one way of showing the dialogue
# against a fair peer doing the same work, interleaved in one run, and prints
# its figures; docs/benchmarks.md says what each measures and holds the last ones.
# Usage: scripts/bench.sh headless|terminal|window|web|windows|all [RUNS]
#   headless [RUNS]  whole password changes (default 300 runs of each)
#   terminal         first frame on a pseudo-terminal, bytes and idle CPU in tmux
#   window [RUNS]    first frame and repaints at the X server (default 15 starts)
#   web              the page's bytes, first frame and idle CPU in Chromium
#   windows [RUNS]   noctivor.exe under Wine: start to first frame, a whole change, the window, the console (default 40 runs)
#   all              headless, terminal, window and web in turn, with their default runs
# NOCTIVOR_BINARY=path measures that binary instead of build/bench's (not web).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/bench.sh headless|terminal|window|web|windows|all [RUNS]"
which=${1:?$usage}
shift
# shellcheck source=scripts/lib/build.sh
source "$root/scripts/lib/build.sh"
# shellcheck source=scripts/lib/playwright.sh
source "$root/scripts/lib/playwright.sh"

# Each piece in a subshell of its own: its variables, traps and clean-up stay there.
bench() {
  local piece=$1
  shift
  # shellcheck disable=SC1090
  (source "$root/scripts/lib/bench-$piece.sh" "$@")
}

case $which in
  headless | terminal | window | web | windows) bench "$which" "$@" ;;
  all)
    for piece in headless terminal window web; do
      echo "== $piece"
      bench "$piece"
      echo
    done
    ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
