# shellcheck shell=bash
# Sourced by the tmux tests in tests/runs/ and by the terminal benchmark: a
# tmux server of the caller's own, and the scratch folder and cleanup around it.
#   tmux_workplace NAME [HOOK]  makes $work, a scratch folder, and starts a
#                               server on the socket NAME-PID with a session
#                               "keep" of 80 x 24 that holds it up; at exit
#                               HOOK runs (when given), then the server ends
#                               and $work is removed; returns 1 when tmux did
#                               not start
#   tmx ARGS...                 tmux on that server, without any user's
#                               configuration
tmux_workplace() {
  work=$(mktemp -d)
  tmux_socket="$1-$$"
  tmux_cleanup_hook=${2:-}
  trap tmux_workplace_cleanup EXIT
  tmx new-session -d -s keep -x 80 -y 24 "sleep 600"
}

tmx() { tmux -L "$tmux_socket" -f /dev/null "$@"; }

tmux_workplace_cleanup() {
  [ -n "$tmux_cleanup_hook" ] && "$tmux_cleanup_hook"
  tmx kill-server 2>/dev/null || true
  rm -rf "$work"
}
