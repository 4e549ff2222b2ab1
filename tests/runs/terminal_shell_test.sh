#!/usr/bin/env bash
# The real program started from an interactive shell in a tmux pane, as a user
# starts it, once under a plain sh and once under bash: stopped with SIGTSTP
# and brought back with `fg` (the password can then be typed and is saved),
# ended by fatal signals (the terminal given back, the shell naming the
# signal), and a new password typed on past its eighth character (the rest
# reaches neither the shell nor its history). `stty -a` before the run, while
# it is stopped and after it must match.
# Usage: bash terminal_shell_test.sh /path/to/noctivor   (exit 77: skipped)
set -uo pipefail
binary=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v tmux >/dev/null || { echo "skipped: tmux is not installed (scripts/setup.sh test)"; exit 77; }
command -v dash >/dev/null || { echo "skipped: dash is not installed"; exit 77; }

# shellcheck source=scripts/lib/tmux.sh
source "$root/scripts/lib/tmux.sh"
fail() {
  echo "FAIL: $*"
  [ -n "${pane:-}" ] && { echo "--- pane $pane:"; tmx capture-pane -p -t "$pane" 2>/dev/null; }
  exit 1
}
# A sanitizer's own handler answers SIGSEGV in an instrumented build.
sanitized=
# Not `ldd | grep -q`: under pipefail, grep leaving at the first match can
# fail ldd with SIGPIPE and the pipe with it.
case $(ldd "$binary" 2>/dev/null) in *libasan*) sanitized=yes ;; esac

tmux_workplace noctivor-shell-test || fail "tmux did not start"

pane_flag() { tmx display-message -p -t "$pane" "#{$1}"; }
# A command typed at the shell's prompt, and its end awaited by a marker file.
shell_command() {
  local marker="$work/$pane.done.$RANDOM"
  type_keys "$1; : >$marker"
  tmx send-keys -t "$pane" Enter
  wait_until 5 "the shell did not run: $1" test -e "$marker"
}
program_pid() { ps -o pid= --ppid "$(pane_flag pane_pid)" | tr -d ' ' | head -n 1; }
state_of() { awk '{print $3}' "/proc/$1/stat" 2>/dev/null; }
is_stopped() { [ "$(state_of "$1")" = T ]; }
has_ended() { ! kill -0 "$1" 2>/dev/null; }
shell_in_front() { [ "$(pane_flag pane_current_command)" = "$shell" ]; }
normal_screen() { [ "$(pane_flag alternate_on)" = 0 ] && [ "$(pane_flag cursor_flag)" = 1 ]; }
alternate_screen() { [ "$(pane_flag alternate_on)" = 1 ] && [ "$(pane_flag cursor_flag)" = 0 ]; }
same_settings() {  # $1 $2: two `stty -a` files of the same pane
  diff "$1" "$2" >"$work/stty-diff" || fail "the terminal's settings changed: $(cat "$work/stty-diff")"
}

# start_shell NAME SHELL...: an interactive shell in a pane of its own, in $work.
start_shell() {
  pane=$1
  shift
  tmx new-session -d -s "$pane" -x 80 -y 24 -c "$work" \
    "env PS1='$ ' HISTFILE='$work/$pane.history' HOME='$work' $*" || fail "no pane for $pane"
  wait_for_text 5 '$'
  shell_command "ulimit -c 0"
  shell_command "stty -a >$pane.before"
}
# run_program DRIVE: starts the program at the prompt; sets $pid.
run_program() {
  mkdir -p "$work/$1"
  [ -e "$work/$1/DUSKVEIL.CFG" ] || cp "$root/data/demo/DUSKVEIL.CFG" "$work/$1/DUSKVEIL.CFG"
  tmx send-keys -t "$pane" -l -- "NOCTIVOR_DISPLAY=terminal NOCTIVOR_DRIVE_C='$work/$1' '$binary'"
  tmx send-keys -t "$pane" Enter
  wait_for_text 5 "ENTER CURRENT PASSWORD"
  pid=$(program_pid)
  [ -n "$pid" ] || fail "no program under the shell"
}
saved_password_is() {  # $1: drive, $2: the password the file must hold now
  printf '%s' "$2" | NOCTIVOR_DISPLAY=headless NOCTIVOR_DRIVE_C="$work/$1" "$binary" >/dev/null 2>&1
  [ $? -eq 3 ] || fail "the saved file does not hold $2"
}

for shell in dash bash; do
  case $shell in
    dash) start_shell "$shell" dash -i ;;
    bash) start_shell "$shell" bash --norc --noprofile -i ;;
  esac

  # --- SIGTSTP gives the terminal back and stops; fg takes it again.
  run_program "$shell-stop"
  type_keys "du"; wait_for_stars 5 2
  kill -TSTP "$pid"
  wait_until 5 "SIGTSTP did not stop the program" is_stopped "$pid"
  wait_until 5 "the shell did not get its normal screen back" normal_screen
  wait_for_text 5 "Stopped"
  shell_command "stty -a >$pane.during"
  same_settings "$work/$pane.before" "$work/$pane.during"
  shell_command "jobs >$pane.jobs"
  grep -qi stopped "$work/$pane.jobs" || fail "the shell does not list the run as stopped"
  type_keys "fg"; tmx send-keys -t "$pane" Enter
  wait_until 5 "fg did not bring the alternate screen back" alternate_screen
  wait_for_text 5 "ENTER CURRENT PASSWORD"
  wait_for_stars 5 2  # painted afresh, the stars kept
  type_keys "sk"
  wait_for_text 5 "ENTER NEW PASSWORD"
  type_keys "FG1"; wait_for_stars 5 3
  tmx send-keys -t "$pane" Enter
  wait_until 5 "the run did not end after fg" has_ended "$pid"
  wait_until 5 "no normal screen after the run" normal_screen
  shell_command "echo \$? >$pane.status; stty -a >$pane.after"
  [ "$(cat "$work/$pane.status")" = 0 ] || fail "status $(cat "$work/$pane.status") after fg, not 0"
  same_settings "$work/$pane.before" "$work/$pane.after"
  saved_password_is "$shell-stop" FG1
  echo "$shell: SIGTSTP gives the terminal back, fg takes it again, the password typed after it is saved"

  # --- Fatal signals: the terminal comes back and the shell names the signal.
  while IFS=: read -r signal status name; do
    [ -n "$signal" ] || continue
    run_program "$shell-fatal"
    type_keys "d"; wait_for_stars 5 1
    kill -"$signal" "$pid"
    wait_until 5 "SIG$signal did not end the run" has_ended "$pid"
    wait_until 5 "SIG$signal left the alternate screen or a hidden cursor" normal_screen
    wait_for_text 5 "$name"
    shell_command "echo \$? >$pane.status; stty -a >$pane.after"
    [ "$(cat "$work/$pane.status")" = "$status" ] ||
      fail "SIG$signal: status $(cat "$work/$pane.status"), not $status"
    same_settings "$work/$pane.before" "$work/$pane.after"
    cmp -s "$work/$shell-fatal/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" || fail "SIG$signal changed the file"
    shell_command "clear"
  done < <(printf '%s\n' "QUIT:131:Quit" "USR1:138:User defined signal 1" "ALRM:142:Alarm clock"
    [ -n "$sanitized" ] || echo "SEGV:139:Segmentation fault")
  checked="SIGQUIT, SIGUSR1, SIGALRM and SIGSEGV"
  [ -z "$sanitized" ] || checked="SIGQUIT, SIGUSR1 and SIGALRM (a sanitizer answers SIGSEGV)"
  echo "$shell: $checked give the terminal back, the shell names them"

  # --- Typing on past the eighth character: the rest goes nowhere.
  run_program "$shell-typing"
  type_keys "dusk"
  wait_for_text 5 "ENTER NEW PASSWORD"
  # The pauses are what is tested: shorter than the typing pause, they hold the terminal.
  type_keys "ABCDEFGHssword"
  sleep 0.2
  type_keys "word; touch leaked-$shell"
  sleep 0.2
  tmx send-keys -t "$pane" Enter
  wait_until 5 "the run did not end at the eighth character" has_ended "$pid"
  wait_until 5 "no normal screen after the run" normal_screen
  wait_until 5 "the shell did not take the terminal back" shell_in_front
  shell_command "echo \$? >$pane.status; stty -a >$pane.after"
  [ -e "$work/leaked-$shell" ] && fail "keys typed on reached the shell and ran"
  # The program's own note after the run ("new password saved ...") holds the word too.
  pane_text | grep -v '^noctivor: ' | grep -qF "ssword" && fail "keys typed on reached the shell's line"
  pane_shows "leaked-$shell" && fail "keys typed on reached the shell's line"
  [ "$(cat "$work/$pane.status")" = 0 ] || fail "status $(cat "$work/$pane.status") after eight characters, not 0"
  same_settings "$work/$pane.before" "$work/$pane.after"
  if [ "$shell" = bash ]; then
    shell_command "history >$pane.history-list"
    grep -q "ssword\|leaked" "$work/$pane.history-list" && fail "keys typed on reached the shell's history"
  fi
  saved_password_is "$shell-typing" ABCDEFGH
  echo "$shell: keys typed on after the eighth character reach neither the shell nor its history"
  tmx kill-session -t "$pane"
done
echo PASS
