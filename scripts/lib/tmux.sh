# shellcheck shell=bash
# Sourced by the tmux tests in tests/runs/ and by the terminal benchmark: a
# tmux server of the caller's own, the scratch folder and cleanup around it,
# and the waits on what a pane shows.
#   tmux_workplace NAME [HOOK]  makes $work, a scratch folder, and starts a
#                               server on the socket NAME-PID with a session
#                               "keep" of 80 x 24 that holds it up; at exit
#                               HOOK runs (when given), then the server ends
#                               and $work is removed; returns 1 when tmux did
#                               not start
#   tmx ARGS...                 tmux on that server, without any user's
#                               configuration
# The pane the rest read and type into is $pane (the caller sets it); a wait
# that runs out calls the caller's `fail` with what it waited for. A wait of
# SECONDS tries SECONDS x 20 times, 50 ms apart: a machine under load stretches
# it rather than cutting it short.
#   tmux_poll SECONDS COMMAND...
#                               COMMAND until it succeeds; 1 when it never did
#   pane_text                   what the pane shows now
#   pane_stars                  how many stars it shows
#   type_keys TEXT              TEXT typed into the pane as it is
#   wait_until SECONDS WHAT COMMAND...
#                               COMMAND until it succeeds, else fail WHAT
#   wait_for_text SECONDS TEXT  until the pane shows TEXT
#   wait_for_stars SECONDS N    until the pane shows N stars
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

pane_text() { tmx capture-pane -p -t "${pane:?the caller names its pane}"; }
pane_stars() { pane_text | tr -cd '*' | wc -c; }
type_keys() { tmx send-keys -t "${pane:?the caller names its pane}" -l -- "$1"; }

tmux_poll() {
  local tries=$(($1 * 20))
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
wait_until() {
  local seconds=$1 what=$2
  shift 2
  tmux_poll "$seconds" "$@" || fail "$what"
}

pane_shows() { pane_text | grep -qF -- "$1"; }
wait_for_text() { tmux_poll "$1" pane_shows "$2" || fail "\"$2\" did not appear"; }

pane_has_stars() { [ "$(pane_stars)" -eq "$1" ]; }
wait_for_stars() { tmux_poll "$1" pane_has_stars "$2" || fail "expected $2 stars, the pane shows $(pane_stars)"; }
