#!/usr/bin/env bash
# A Linux run and a Windows run under Wine saving one file in one folder
# never remove each other's live temporary file. Wine keeps share modes among
# its own programs and holds no flock, so each host marks its temporary with
# a lock the other sees (a POSIX lock under Wine). First a run of each host
# is held in its temporary's flush (strace delays it) while a run of the
# other saves: the held run's temporary is still there afterwards, and the
# held run then gives up as one whose file changed meanwhile. Then both race
# a number of times, each flush delayed by a random moment: each run saves
# (status 0) or is refused as another run's save allows ("another run is
# saving" or "changed by someone else"); a run whose temporary was taken
# away would fail with "No such file or directory" instead. The file always
# holds the password of the run that saved and nothing else is left beside it.
# Usage: temporaries_across_hosts_test.sh NOCTIVOR_EXE LINUX_NOCTIVOR [RACES],
# with Wine's prefix and server ready (scripts/test-windows.sh starts them).
set -uo pipefail
windows=$1
linux=$2
races=${3:-12}
work=$(mktemp -d)
held_pid=""
cleanup() {
  [ -z "$held_pid" ] || kill "$held_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
  echo "temporaries-across-hosts: FAIL: $*"
  failed=1
}
windows_path() { local path="Z:$1"; echo "${path//\//\\}"; }

# program SIDE FOLDER [OPTION]: sets `command` to the program of SIDE (linux,
# windows) on FOLDER as drive C: (OPTION -C, or --create for a first file).
program() {
  local option=${3:--C}
  if [ "$1" = windows ]; then
    command=(wine "$windows" --display=headless "$option" "$(windows_path "$2")")
  else
    command=("$linux" --display=headless "$option" "$2")
  fi
}
run() {
  program "$@"
  "${command[@]}"
}
# delayed MILLISECONDS SIDE FOLDER: the run with its first fsync held that
# long (the temporary's: Wine's client makes its flushes itself).
delayed() {
  program "$2" "$3"
  strace -f --seccomp-bpf -qq -o /dev/null -e trace=fsync -e "inject=fsync:delay_enter=$(($1 * 1000)):when=1" \
    "${command[@]}"
}
# in_fsync PID: PID or a process below it is in an fsync.
in_fsync() {
  local task call child
  for task in /proc/"$1"/task/*; do
    read -r call _ 2>/dev/null <"$task/syscall" && [ "$call" = 74 ] && return 0
    for child in $(cat "$task/children" 2>/dev/null); do in_fsync "$child" && return 0; done
  done
  return 1
}
temporaries() { find "$1" -maxdepth 1 -name '.DUSKVEIL.CFG.noctivor-*' -printf '%f\n' | sort; }
# holds FOLDER PASSWORD: the file in FOLDER takes PASSWORD (the run goes on
# to the new one, where the input ends: status 3).
holds() {
  printf '%sX' "$2" | "$linux" --display=headless -C "$1" >/dev/null 2>&1
  [ $? = 3 ]
}
refused_as_allowed() { grep -qE "another run is saving|changed by someone else since this run read it" "$1"; }

# held HOLDER OTHER: HOLDER (linux or windows) held in its flush while OTHER saves.
held() {
  local holder=$1 other=$2 dir="$work/held-$1" during holder_status other_status
  mkdir -p "$dir/c"
  # The file as a Windows run under Wine makes it, of the mode Wine gives
  # new files, as its temporaries have: the Linux program clears leftovers
  # of the file's own mode too.
  printf 'DUSK\r' | run windows "$dir/c" --create >/dev/null 2>&1
  printf 'DUSKheld\r' | delayed 8000 "$holder" "$dir/c" >"$dir/holder.out" 2>"$dir/holder.err" &
  held_pid=$!
  for _ in $(seq 1000); do in_fsync "$held_pid" && break; sleep 0.01; done
  in_fsync "$held_pid" || { fail "$holder held: the run never reached its flush ($(head -c 300 "$dir/holder.err"))"; return; }
  local before
  before=$(temporaries "$dir/c")
  printf 'DUSKsave\r' | run "$other" "$dir/c" >"$dir/other.out" 2>"$dir/other.err"
  other_status=$?
  during=$(temporaries "$dir/c")
  in_fsync "$held_pid" || fail "$holder held: the run left its flush before the $other run was done (a slow machine)"
  wait "$held_pid"
  holder_status=$?
  held_pid=""
  if [ -z "$before" ] || [ "$during" != "$before" ]; then
    fail "$holder held: its temporary [$before] was [$during] after the $other run saved"
  fi
  [ "$other_status" = 0 ] || fail "$holder held: the $other run ended with $other_status ($(head -c 300 "$dir/other.err"))"
  if [ "$holder_status" != 1 ] || ! grep -q "changed by someone else" "$dir/holder.err"; then
    fail "$holder held: it ended with $holder_status ($(head -c 300 "$dir/holder.err")), not refused as changed meanwhile"
  fi
  holds "$dir/c" SAVE || fail "$holder held: the file does not hold the $other run's password"
  [ -z "$(temporaries "$dir/c")" ] || fail "$holder held: left beside the file: $(temporaries "$dir/c")"
}
held windows linux
held linux windows

# The races: both runs have read the file and the old password, then both
# are given the new one at once.
dir="$work/race"
mkdir -p "$dir/c"
printf 'DUSK\r' | run windows "$dir/c" --create >/dev/null 2>&1
cp "$dir/c/DUSKVEIL.CFG" "$dir/before"
seen=""
for race in $(seq "$races"); do
  cp "$dir/before" "$dir/c/DUSKVEIL.CFG"
  pids=()
  for side in linux windows; do
    rm -rf "$dir/$side.shots" "$dir/$side.keys"
    mkdir "$dir/$side.shots"
    mkfifo "$dir/$side.keys"
    shots="$dir/$side.shots"
    [ "$side" = windows ] && shots=$(windows_path "$shots")
    NOCTIVOR_SCREENSHOTS="$shots" delayed $((RANDOM % 400)) "$side" "$dir/c" <"$dir/$side.keys" \
      >"$dir/$side.out" 2>"$dir/$side.err" &
    pids+=($!)
  done
  # Opened for reading too, so that a run that died at once blocks nothing.
  exec 7<>"$dir/linux.keys" 8<>"$dir/windows.keys"
  printf 'DUSK' >&7
  printf 'DUSK' >&8
  for _ in $(seq 1500); do
    [ -e "$dir/linux.shots/0005.png" ] && [ -e "$dir/windows.shots/0005.png" ] && break
    sleep 0.02
  done
  printf 'linx\r' >&7
  printf 'wine\r' >&8
  exec 7>&- 8>&-
  wait "${pids[0]}"
  linux_status=$?
  wait "${pids[1]}"
  windows_status=$?
  saved=""
  for side in linux windows; do
    status=$linux_status
    [ "$side" = windows ] && status=$windows_status
    if [ "$status" = 0 ]; then
      saved="$saved $side"
    elif [ "$status" != 1 ] || ! refused_as_allowed "$dir/$side.err"; then
      fail "race $race: the $side run ended with $status ($(head -c 300 "$dir/$side.err"))"
    fi
  done
  case $saved in
    " linux") holds "$dir/c" LINX || fail "race $race: the Linux run saved, the file does not hold its password" ;;
    " windows") holds "$dir/c" WINE || fail "race $race: the Windows run saved, the file does not hold its password" ;;
    *) fail "race $race: saved by [$saved], not by one of the two" ;;
  esac
  seen="$seen${saved# }"$'\n'
  left=$(find "$dir/c" -mindepth 1 -maxdepth 1 ! -name DUSKVEIL.CFG -printf '%f ')
  [ -z "$left" ] || fail "race $race: left beside the file: $left"
done
echo "temporaries-across-hosts: $races races, saved by:$(grep . <<<"$seen" | sort | uniq -c | tr -s ' \n' ' ')"
[ "$failed" -eq 0 ] && echo PASS
exit "$failed"
