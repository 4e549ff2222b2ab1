#!/usr/bin/env bash
# Kills whole headless password changes, first at every system call of a run
# in turn (strace injects SIGKILL at the N-th call of each), then at random
# moments, and checks after each kill that the password file is the old one
# or the new one, whole, and that a following run changes it and leaves no
# temporary file behind.
# Usage: scripts/crash-loop.sh [RANDOM_KILLS] [BINARY]
#   RANDOM_KILLS  kills at random moments after the sweep (default 1000)
#   BINARY        the program (default build/release/src/noctivor, the release preset, built if missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
random_kills=${1:-1000}
binary=${2:-$root/build/release/src/noctivor}
if [ ! -x "$binary" ]; then
  # shellcheck source=scripts/lib/build.sh
  source "$root/scripts/lib/build.sh"
  build_preset release --target noctivor >/dev/null
fi
command -v strace >/dev/null || { echo "crash-loop: strace is missing (scripts/setup.sh test)" >&2; exit 1; }

work=$(mktemp -d /tmp/noctivor-crash-loop.XXXXXX)
trap 'rm -rf "$work"' EXIT
drive="$work/c"
mkdir "$drive"
export NOCTIVOR_DISPLAY=headless NOCTIVOR_DRIVE_C="$drive"
unset NOCTIVOR_SCREENSHOTS NOCTIVOR_PERMUTATION_TEXT

# "ABC" scrambled with key row index 5 of the shipped PermutationText.
printf '54\r\n\xcd\x7e\xbb\r\n' >"$drive/DUSKVEIL.CFG"
current=ABC
serial=0
kills=0 old_kept=0 new_kept=0 temporary_left=0 not_killed=0 faults=0

# Sets $password to a fresh one.
next_password() {
  serial=$((serial + 1))
  password=$(printf 'K%04d' "$serial")
}

fault() {
  faults=$((faults + 1))
  echo "crash-loop: FAULT ($1): $2" >&2
}

# After a run that was meant to change $current into $1 and ended with status
# $2: the file must be the old bytes ($3) or hold the new password; a
# following run must then change it again and leave only the file.
check_after() {
  local meant=$1 status=$2 before=$3 what=$4 held
  if [ "$status" -eq 137 ]; then kills=$((kills + 1)); else not_killed=$((not_killed + 1)); fi
  if [ ! -s "$drive/DUSKVEIL.CFG" ]; then
    fault "$what" "the file is missing or empty"
    printf '54\r\n\xcd\x7e\xbb\r\n' >"$drive/DUSKVEIL.CFG"
    current=ABC
    return
  fi
  # A temporary file beside it: the kill fell inside the save.
  [ "$(ls -A "$drive" | wc -l)" -gt 1 ] && temporary_left=$((temporary_left + 1))
  if cmp -s "$drive/DUSKVEIL.CFG" "$before"; then
    held=$current
    [ "$status" -eq 137 ] && old_kept=$((old_kept + 1))
    [ "$status" -eq 0 ] && fault "$what" "status 0 but the file is unchanged"
  else
    held=$meant
    [ "$status" -eq 137 ] && new_kept=$((new_kept + 1))
  fi
  next_password
  local following=$password
  if ! printf '%s%s\r' "$held" "$following" | "$binary" >"$work/out"; then
    fault "$what" "the following run failed: $(tr -d '\r' <"$work/out" | tr '\n' ' ')"
    printf '54\r\n\xcd\x7e\xbb\r\n' >"$drive/DUSKVEIL.CFG"
    current=ABC
    return
  fi
  current=$following
  local entries
  entries=$(ls -A "$drive")
  [ "$entries" = DUSKVEIL.CFG ] || fault "$what" "left behind: $(echo "$entries" | tr '\n' ' ')"
}

# One clean run, traced, lists the system calls to kill at.
next_password
new=$password
printf '%s%s\r' "$current" "$new" | strace -f -qq -o "$work/trace" "$binary" >/dev/null
current=$new
sed -E -n 's/^[0-9]+ +([a-z_0-9]+)\(.*/\1/p' "$work/trace" >"$work/calls"
total_calls=$(wc -l <"$work/calls")
last_key_read=$(grep -n '^[0-9]* *read(0,' "$work/trace" | tail -1 | cut -d: -f1)
save_calls=$(($(grep -c . "$work/trace") - last_key_read))
echo "crash-loop: a run makes $total_calls system calls, about $save_calls of them after the last key (the save and the end)" >&2

# Runs with SIGKILL at the $2-th call of $1; sets $status. Its stderr is the
# shell's note of the kill, dropped.
run_killed_at() {
  status=0
  strace -f -qq -o /dev/null -e "inject=$1:signal=KILL:when=$2" "$binary" <"$work/keys" >/dev/null 2>&1 ||
    status=$?
}

# Sweep: SIGKILL at every call of the run, the N-th call of its name.
declare -A seen=()
while read -r call; do
  seen[$call]=$((${seen[$call]:-0} + 1))
  next_password
  new=$password
  cp "$drive/DUSKVEIL.CFG" "$work/before"
  printf '%s%s\r' "$current" "$new" >"$work/keys"
  run_killed_at "$call" "${seen[$call]}" 2>/dev/null
  check_after "$new" "$status" "$work/before" "killed at $call #${seen[$call]}"
done <"$work/calls"
sweep_kills=$kills

# Random moments: a run takes a few milliseconds; kill within that time.
next_password
start=$(date +%s%N)
printf '%s%s\r' "$current" "$password" | "$binary" >/dev/null
current=$password
run_us=$((($(date +%s%N) - start) / 1000))

# Starts a run, kills it after $1 microseconds; sets $status. Its stderr is
# the shell's note of the kill, dropped.
run_and_kill() {
  "$binary" <"$work/keys" >/dev/null 2>&1 &
  local pid=$!
  sleep "$(printf '%d.%06d' $(($1 / 1000000)) $(($1 % 1000000)))"
  kill -KILL "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
}

while [ $((kills - sweep_kills)) -lt "$random_kills" ]; do
  next_password
  new=$password
  cp "$drive/DUSKVEIL.CFG" "$work/before"
  printf '%s%s\r' "$current" "$new" >"$work/keys"
  delay_us=$(((RANDOM * 32768 + RANDOM) % (run_us + 1)))
  run_and_kill "$delay_us" 2>/dev/null
  check_after "$new" "$status" "$work/before" "killed after ${delay_us} us"
done

echo "crash-loop: $kills kills ($sweep_kills at system calls, $((kills - sweep_kills)) at random moments)," \
  "$not_killed runs that ended before their kill; after a kill the old file stood $old_kept times," \
  "the new one $new_kept times, a temporary file beside it $temporary_left times; faults: $faults" >&2
[ "$faults" -eq 0 ]
