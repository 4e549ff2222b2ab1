#!/usr/bin/env bash
# The real program in tmux panes of 40 x 12, 80 x 24 and 160 x 50, typed at with
# send-keys and read back with capture-pane: the prompt as text, one star per
# correct key, a whole password change saved, the fifth wrong key, the fatal
# report over the screen and after it, a change of size, stop signals and the
# host key Ctrl-F9, and the pane's title while the run has it and after.
# After every ending the pane's `stty -a` must be what it was before the run.
# Usage: bash terminal_tmux_test.sh /path/to/noctivor   (exit 77: skipped)
set -uo pipefail
binary=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v tmux >/dev/null || { echo "skipped: tmux is not installed (scripts/setup.sh test)"; exit 77; }

# shellcheck source=scripts/lib/tmux.sh
source "$root/scripts/lib/tmux.sh"
fail() {
  echo "FAIL: $*"
  [ -n "${pane:-}" ] && { echo "--- pane $pane:"; tmx capture-pane -p -t "$pane" 2>/dev/null; }
  exit 1
}

# The server lives in a session of its own; panes stay after their run ends,
# so the normal screen left behind can be read too.
tmux_workplace noctivor-test || fail "tmux did not start"
tmx set-option -g remain-on-exit on >/dev/null

# The pane runs this: the terminal's settings before and after the program,
# its exit status, and its pid (the shell's, which exec hands to the program).
cat >"$work/pane.sh" <<'EOF'
name=$1; shift
stty -a >"$name.before"
bash -c 'echo $$ >"$0.pid"; exec env "$@"' "$name" "$@"
echo $? >"$name.status"
stty -a >"$name.after"
EOF

# start_run NAME COLUMNS ROWS [VAR=VALUE...]: a run on a fresh drive C: whose
# password is DUSK, or an empty one when $empty_drive is set.
start_run() {
  pane=$1
  local columns=$2 rows=$3
  shift 3
  mkdir -p "$work/$pane.drive"
  [ -n "${empty_drive:-}" ] || cp "$root/data/demo/DUSKVEIL.CFG" "$work/$pane.drive/DUSKVEIL.CFG"
  tmx new-session -d -s "$pane" -x "$columns" -y "$rows" \
    "bash '$work/pane.sh' '$work/$pane' NOCTIVOR_DISPLAY=terminal NOCTIVOR_DRIVE_C='$work/$pane.drive' $* '$binary'" ||
    fail "no tmux session for $pane"
}
# What the pane shows after the run, its history too (tmux's "Pane is dead" may
# scroll the last line away), with wrapped lines joined.
pane_after_run() { tmx capture-pane -p -J -S - -t "$pane"; }
wait_for_end() {  # $1: the exit status the run must end with
  wait_until 5 "$pane did not end" test -s "$work/$pane.after"
  local status
  status=$(cat "$work/$pane.status")
  [ "$status" = "$1" ] || fail "$pane ended with status $status, not $1"
  # The size is the pane's, not the program's: a resized pane reports its new one.
  local size='s/rows [0-9]*; columns [0-9]*;//'
  diff <(sed "$size" "$work/$pane.before") <(sed "$size" "$work/$pane.after") >"$work/$pane.stty-diff" ||
    fail "$pane left the terminal changed: $(cat "$work/$pane.stty-diff")"
}
file_untouched() { cmp -s "$work/$pane.drive/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" || fail "$pane changed the password file"; }

for size in 40x12 80x24 160x50; do
  columns=${size%x*}
  rows=${size#*x}
  # The larger pane also checks the 256-colour output.
  colours=truecolor
  [ "$size" = 160x50 ] && colours=256

  # --- A whole password change: the prompt, a star per correct key, a wrong
  # key that shows nothing, the new password saved.
  start_run "change$size" "$columns" "$rows" NOCTIVOR_TERMINAL_COLOURS=$colours
  wait_for_text 5 "ENTER CURRENT PASSWORD"
  wait_for_text 5 "_  _  _  _  _  _  _  _"
  [ "$(pane_stars)" -eq 0 ] || fail "stars before any key"
  # Every size here is wide enough for the prompts: no note takes a row.
  pane_text | grep -qE "short of 40 x 25|Text needs" && fail "a size note in a $size terminal"
  type_keys d; wait_for_stars 5 1
  type_keys x; sleep 0.2; wait_for_stars 5 1  # a wrong key shows nothing
  type_keys U; wait_for_stars 5 2
  type_keys s; wait_for_stars 5 3
  pane_text | grep -qF "*  *  *  _  _  _  _  _" || fail "the stars do not stand in the slots"
  type_keys k
  wait_for_text 5 "ENTER NEW PASSWORD"
  wait_for_text 5 "_  _  _  _  _  _  _  _"
  [ "$(pane_stars)" -eq 0 ] || fail "stars left from the first prompt"
  type_keys "ok"; wait_for_stars 5 2
  tmx send-keys -t "$pane" Enter; sleep 0.2; wait_for_stars 5 2  # Enter after two characters does nothing
  type_keys "3"; wait_for_stars 5 3
  tmx send-keys -t "$pane" Enter
  wait_for_end 0
  # Once the terminal is back, standard error says where the password went.
  pane_after_run | grep -qxF "noctivor: new password saved in $work/$pane.drive/DUSKVEIL.CFG" ||
    fail "no note of the saved file"
  printf 'ok3xyz\r' | NOCTIVOR_DISPLAY=headless NOCTIVOR_DRIVE_C="$work/$pane.drive" "$binary" >/dev/null 2>&1 ||
    fail "the saved file does not hold OK3"
  echo "$size: prompt read back, one star per correct key, password change saved, terminal restored"
  # The smallest size is for the layout: the endings below are the same at every size.
  [ "$size" = 40x12 ] && continue

  # --- The fifth wrong key ends the run, the file untouched.
  start_run "wrong$size" "$columns" "$rows"
  wait_for_text 5 "ENTER CURRENT PASSWORD"
  type_keys "du"; wait_for_stars 5 2
  tmx send-keys -t "$pane" Escape
  sleep 0.1  # a lone Escape is told from a sequence by a pause
  type_keys "x"
  tmx send-keys -t "$pane" F1 Up
  type_keys "z"
  wait_for_end 2
  file_untouched
  pane_after_run | grep -qxF "noctivor: five wrong keys; nothing was changed" || fail "no note of the wrong keys"
  echo "$size: fifth wrong key ends the run with status 2, terminal restored"

  # --- The fatal report stands over the screen, waits for a key, and stays
  # on the normal screen after the terminal is given back.
  empty_drive=yes start_run "fatal$size" "$columns" "$rows"
  # Over the screen the report is text of the 40-column grid, which wraps it.
  wait_for_text 5 "File not found in module NOCTIVOR at add"
  wait_for_text 5 "ress 1F3A:0120"
  wait_for_text 5 "Hit any key to return to system"
  pane_text | grep -qF "ENTER CURRENT PASSWORD" && fail "the prompt was written before the file was read"
  sleep 0.5  # the report's reading pause drops keys typed before it ends
  type_keys "q"
  wait_for_end 1
  wait_for_text 5 "File not found in module NOCTIVOR at address 1F3A:0120"  # the report, on the normal screen
  # The note names the host file, below the report.
  note="noctivor: $work/$pane.drive/DUSKVEIL.CFG: No such file or directory; noctivor looked in $work/$pane.drive: use -C DIR if drive C: is another folder, or --create to make a first password file if the screen saver has none yet"
  pane_after_run | grep -A1 -F "1F3A:0120" | tail -n 1 | grep -qxF "$note" ||
    fail "no note naming the file right after the report"
  pane_text | grep -q '[▀▄█]' && fail "the picture stayed after the run"
  echo "$size: fatal report over the screen and after it, terminal restored"

  # --- Stop signals at the prompt end the run with status 4, the file untouched.
  for signal in TERM HUP INT; do
    start_run "signal$signal$size" "$columns" "$rows"
    wait_for_text 5 "ENTER CURRENT PASSWORD"
    type_keys "du"; wait_for_stars 5 2
    kill -"$signal" "$(cat "$work/$pane.pid")"
    wait_for_end 4
    file_untouched
  done
  echo "$size: SIGTERM, SIGHUP and SIGINT end the run with status 4, terminal restored"
done

# --- The title names drive C:'s folder and the host key while the run lasts,
# and the pane's own title comes back after it; Ctrl-F9 in the new-password
# phase ends the run as stopped from outside.
pane_title() { tmx display-message -p -t "$pane" '#{pane_title}'; }
mkdir -p "$work/hostkey.drive"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/hostkey.drive/DUSKVEIL.CFG"
pane=hostkey
tmx new-session -d -s "$pane" -x 80 -y 24 \
  "printf '\\033]2;%s\\033\\\\' 'the pane before'; bash '$work/pane.sh' '$work/$pane' NOCTIVOR_DISPLAY=terminal NOCTIVOR_DRIVE_C='$work/$pane.drive' '$binary'" ||
  fail "no tmux session for $pane"
wait_for_text 5 "ENTER CURRENT PASSWORD"
[ "$(pane_title)" = "noctivor — C: is $work/$pane.drive — Ctrl+F9 quits" ] || fail "the pane's title is \"$(pane_title)\""
type_keys dusk
wait_for_text 5 "ENTER NEW PASSWORD"
type_keys ab; wait_for_stars 5 2
tmx send-keys -t "$pane" C-F9
wait_for_end 4
file_untouched
[ "$(pane_title)" = "the pane before" ] || fail "the pane's title after the run is \"$(pane_title)\""
pane_text | grep -q '[▀▄█]' && fail "the picture stayed after Ctrl-F9"
echo "Ctrl-F9 ends the run with status 4, terminal restored, the pane's title given back"

# --- A change of size lays the screen out again, the stars kept.
start_run resize 80 24
wait_for_text 5 "ENTER CURRENT PASSWORD"
type_keys "dus"; wait_for_stars 5 3
tmx resize-window -t "$pane" -x 120 -y 40
# At 80 x 24 the frame shows on 16 rows; at 120 x 40 on 24.
painted_on_rows() { [ "$(pane_text | grep -c '[▀▄]')" -ge "$1" ]; }
wait_until 5 "the picture was not painted again at 120 x 40" painted_on_rows 20
pane_text | grep -qF "short of 40 x 25" && fail "the size note stayed after the terminal grew"
wait_for_text 5 "ENTER CURRENT PASSWORD"
wait_for_text 5 "*  *  *  _  _  _  _  _"
kill -TERM "$(cat "$work/$pane.pid")"
wait_for_end 4
echo "a change of size paints the screen again with its text"
echo PASS
