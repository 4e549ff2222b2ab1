#!/usr/bin/env bash
# noctivor.exe's terminal display under Wine in tmux panes (Wine's console on
# the pane's terminal) against the Linux program's in panes of the same size,
# both on one fixed clock: the same cells of the picture (the characters with
# their colours) on both screens, keys that complete a change with the same
# file bytes, the fatal report over the screen and after it, Ctrl-F9 and
# Ctrl+C ending the run with status 4 and the file untouched; after every
# ending the pane's `stty -a` is what it was and no picture is left.
# Usage: console_tmux_test.sh NOCTIVOR_EXE LINUX_NOCTIVOR, with Wine's prefix
# and server ready (scripts/test-windows.sh starts them); exit 77: skipped.
set -uo pipefail
windows=$1
linux=$2
root=$(cd "$(dirname "$0")/../../.." && pwd)
command -v tmux >/dev/null || { echo "skipped: tmux is not installed (scripts/setup.sh windows)"; exit 77; }

# shellcheck source=scripts/lib/tmux.sh
source "$root/scripts/lib/tmux.sh"
fail() {
  echo "console-tmux: FAIL: $*"
  if [ -n "${pane:-}" ]; then
    echo "--- pane $pane:"
    tmx capture-pane -p -t "$pane" 2>/dev/null
    # The pane's own status is its shell's: the run's is in its file.
    [ -s "$work/$pane.status" ] && echo "--- $pane ended with status $(cat "$work/$pane.status")"
    [ -s "$work/$pane.err" ] && { echo "--- its standard error:"; head -c 2000 "$work/$pane.err"; }
  fi
  exit 1
}
tmux_workplace noctivor-console-test || fail "tmux did not start"
tmx set-option -g remain-on-exit on >/dev/null

# The pane runs this: the terminal's settings before and after the program
# and its exit status.
cat >"$work/pane.sh" <<'PANE'
name=$1; shift
stty -a >"$name.before"
"$@" 2>"$name.err"
echo $? >"$name.status"
stty -a >"$name.after"
PANE

# One clock that stands still: each painting's ramps are drawn from the second
# it starts in. (Wine's console, unlike its desktop, runs on such a clock.)
# libfaketime preloaded, not through the faketime wrapper, which failed runs
# two ways: it takes a named semaphore per PID, which a wrapper that was
# killed leaves behind, and a later wrapper given that PID ends at once with
# status 1 ("sem_open: File exists") before the program starts (a pane dead
# before it drew anything); and it ends only once every process it started
# has, through a pipe they all inherit, so a Wine process that the run
# started and that outlived the program kept the run from ending.
faketime_library=$(find /usr/lib -name libfaketime.so.1 | head -1)
[ -n "$faketime_library" ] || { echo "skipped: libfaketime is not installed (scripts/setup.sh windows)"; exit 77; }
clock=(env TZ=UTC NO_FAKE_STAT=1 DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$faketime_library" FAKETIME='2026-05-01 12:00:00')

# start_run NAME SIDE COLUMNS ROWS: SIDE (linux or windows) in a pane on a
# fresh drive C: whose password is DUSK, or an empty one when $empty_drive is
# set; on the fixed clock unless $own_clock is set (the runs that only leave
# draw nothing that is compared).
start_run() {
  pane=$1
  local side=$2 columns=$3 rows=$4 command=()
  [ -n "${own_clock:-}" ] || command=("${clock[@]}")
  mkdir -p "$work/$pane.drive"
  [ -n "${empty_drive:-}" ] || cp "$root/data/demo/DUSKVEIL.CFG" "$work/$pane.drive/DUSKVEIL.CFG"
  if [ "$side" = windows ]; then
    command+=(wine "$windows" --display=terminal -C "Z:$work/$pane.drive")
  else
    command+=("$linux" --display=terminal -C "$work/$pane.drive")
  fi
  tmx new-session -d -s "$pane" -x "$columns" -y "$rows" \
    "$(printf '%q ' bash "$work/pane.sh" "$work/$pane" "${command[@]}")" || fail "no tmux session for $pane"
}
wait_for_end() {  # $1: the exit status the run must end with
  wait_until 10 "$pane did not end" test -s "$work/$pane.after"
  local status
  status=$(cat "$work/$pane.status")
  [ "$status" = "$1" ] || fail "$pane ended with status $status, not $1 ($(head -c 300 "$work/$pane.err"))"
  diff "$work/$pane.before" "$work/$pane.after" >"$work/$pane.stty-diff" ||
    fail "$pane left the terminal changed: $(cat "$work/$pane.stty-diff")"
  tmx capture-pane -p -t "$pane" | grep -q $'\u2580\|\u2584\|\u2588' && fail "$pane left its picture on the screen"
  return 0
}
file_untouched() {
  cmp -s "$work/$pane.drive/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" || fail "$pane changed the password file"
  [ "$(ls -A "$work/$pane.drive")" = DUSKVEIL.CFG ] || fail "$pane left $(ls -A "$work/$pane.drive") in drive C:"
}

# The pane's cells, one a line: row, column, character, foreground (none for a
# blank, which shows none: Wine's console resets it there) and background.
cells() {
  tmx capture-pane -p -e -t "$1" | LC_ALL=C awk '
    function apply(seq,    n, p, i, k, c) {
      n = split(seq, p, ";")
      if (n == 0) { fg = "d"; bg = "d" }
      for (i = 1; i <= n;) {
        if (p[i] == "" || p[i] == "0") { fg = "d"; bg = "d"; i++ }
        else if (p[i] == "38" || p[i] == "48") {
          if (p[i + 1] == "2") { c = p[i + 2] ";" p[i + 3] ";" p[i + 4]; k = 5 } else { c = "5;" p[i + 2]; k = 3 }
          if (p[i] == "38") fg = c; else bg = c
          i += k
        } else if (p[i] == "39") { fg = "d"; i++ }
        else if (p[i] == "49") { bg = "d"; i++ }
        else i++
      }
    }
    BEGIN { fg = "d"; bg = "d" }
    {
      line = $0; column = 0
      while (length(line) > 0) {
        if (match(line, /^\033\[[0-9;]*m/)) { apply(substr(line, 3, RLENGTH - 3)); line = substr(line, RLENGTH + 1); continue }
        if (!match(line, /^[\300-\377][\200-\277]*/)) match(line, /^./)
        ch = substr(line, 1, RLENGTH); line = substr(line, RLENGTH + 1)
        print NR, column, ch, (ch == " " ? "-" : fg), bg
        column++
      }
    }'
}
# same_cells WHAT: the Linux pane and the Windows pane of $size come to show
# the same cells (the console's output arrives in many writes: the prompt
# may stand before the rows below it are drawn).
same_cells() {
  for _ in $(seq 100); do
    cells "linux$size" >"$work/linux$size.cells"
    cells "windows$size" >"$work/windows$size.cells"
    cmp -s "$work/linux$size.cells" "$work/windows$size.cells" && break
    sleep 0.05
  done
  [ "$(grep -c $'\u2580' "$work/linux$size.cells")" -gt 0 ] || fail "no picture in the Linux pane ($1)"
  diff "$work/linux$size.cells" "$work/windows$size.cells" >"$work/cells.diff" ||
    fail "$size, $1: the panes' cells differ: $(head -4 "$work/cells.diff")"
}

for size in 80x24 40x12; do
  columns=${size%x*}
  rows=${size#*x}
  # --- The same picture, the same keys, the same file.
  for side in linux windows; do
    start_run "$side$size" "$side" "$columns" "$rows"
    wait_for_text 20 "ENTER CURRENT PASSWORD"
    wait_for_text 20 "_  _  _  _  _  _  _  _"
  done
  same_cells "the first prompt"
  for side in linux windows; do
    pane=$side$size
    type_keys D; wait_for_stars 10 1
    type_keys x; sleep 0.2; wait_for_stars 10 1  # a wrong key shows nothing
    type_keys us; wait_for_stars 10 3
    type_keys K
    wait_for_text 20 "ENTER NEW PASSWORD"
    type_keys new; wait_for_stars 10 3
  done
  same_cells "the new painting with three stars"
  for side in linux windows; do
    pane=$side$size
    type_keys 1
    tmx send-keys -t "$pane" Enter
    wait_for_end 0
  done
  cmp -s "$work/linux$size.drive/DUSKVEIL.CFG" "$work/windows$size.drive/DUSKVEIL.CFG" ||
    fail "$size: the password files differ"
  cmp -s "$work/windows$size.drive/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" && fail "$size: nothing was saved"
  echo "console-tmux: $size: the Linux terminal's cells, a change with its file bytes, the console restored"
done

# --- The fatal report (no password file) over the screen, a key, and the
# report again on the normal screen, as on Linux.
for side in linux windows; do
  empty_drive=yes start_run "fatal-$side" "$side" 80 24
  wait_for_text 20 "Hit any key to return to system"
  for _ in $(seq 100); do
    pane_text >"$work/fatal-$side.over"
    [ "$side" = linux ] || cmp -s "$work/fatal-linux.over" "$work/fatal-$side.over" && break
    sleep 0.05
  done
  # Keys typed in the report's reading pause are dropped: one more until it ends.
  for _ in $(seq 100); do
    [ -s "$work/$pane.after" ] && break
    type_keys q
    sleep 0.1
  done
  wait_for_end 1
  pane_text >"$work/fatal-$side.after"
done
diff "$work/fatal-linux.over" "$work/fatal-windows.over" >/dev/null || fail "the report over the screen differs"
grep -qF "File not found in module NOCTIVOR at address 1F3A:0120" "$work/fatal-windows.after" ||
  fail "no report after the console came back"
echo "console-tmux: the fatal report over the screen as on Linux, and on the normal screen after it"

# --- Ctrl-F9 and Ctrl+C (the console's stop event) leave, the file untouched.
for key in C-F9 C-c; do
  own_clock=yes start_run "leave-$key" windows 80 24
  wait_for_text 20 "ENTER CURRENT PASSWORD"
  type_keys DU; wait_for_stars 10 2
  tmx send-keys -t "$pane" "$key"
  wait_for_end 4
  file_untouched
done
echo "console-tmux: Ctrl-F9 and Ctrl+C end the run with status 4, the file untouched, the console restored"
