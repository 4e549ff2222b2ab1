#!/usr/bin/env bash
# Builds noctivor for Windows with its tests (the windows-tests preset) and
# runs them under Wine (scripts/lib/wine.sh): the unit
# tests through ctest, then whole headless runs of noctivor.exe against the
# Linux program (the demo preset) for the same keys on the same clock: the
# same password file bytes, screenshots, fatal report and exit status; the
# Windows ways to name drive C:; disk images as drive C:; Ctrl+C, Ctrl+Break
# and the console closed; one lock for a Linux run and a Wine run, and
# neither removing the other's live temporary file
# (tests/runs/windows/temporaries_across_hosts_test.sh); then the terminal
# display in Wine's console in tmux panes
# (tests/runs/windows/console_tmux_test.sh) and the window on a virtual X
# server (tests/runs/windows/window_wine_xvfb_test.sh). Installs what is
# missing first. Exits 0 when everything passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" windows
"$root/scripts/setup.sh" build  # the Linux program compared with
# shellcheck source=scripts/lib/build.sh
source "$root/scripts/lib/build.sh"
# shellcheck source=scripts/lib/windows-deps.sh
source "$root/scripts/lib/windows-deps.sh"
windows_deps_build
build_preset windows-tests
build_preset demo --target noctivor noctivor_terminal_module >/dev/null
linux="$root/build/demo/src/noctivor"
windows="$root/build/windows-tests/src/noctivor.exe"
helper="$root/build/windows-tests/tests/noctivor_test_helper.exe"

work=$(mktemp -d)
# shellcheck source=scripts/lib/wine.sh
source "$root/scripts/lib/wine.sh"
run_pid=""
server_pid=""
held_pid=""  # a run or a Wine server stopped by strace, let go before the end
cleanup() {
  [ -z "$held_pid" ] || kill -CONT "$held_pid" 2>/dev/null || true
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  stop_wine
  # Those still there; one that is gone is nothing to fail on.
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
start_wine
# The test binary's first start, with files as its output: ctest reads each
# test's output through a pipe to its end.
wine "$root/build/windows-tests/tests/noctivor_tests.exe" --gtest_list_tests >"$work/warm-up.log" 2>&1

echo "test-windows: the unit tests, built for Windows, under Wine"
# Each test at most three times: Wine itself now and then fails a test's
# process at its start or its end, after the test passed (ld.so's
# "Inconsistency detected ... _dl_fini" assertion at exit); a test whose
# assertions fail fails every time.
if ! ctest --test-dir "$root/build/windows-tests" -j"$CTEST_PARALLEL_LEVEL" --output-on-failure --repeat until-pass:3 \
  >"$work/ctest.log" 2>&1; then
  cat "$work/ctest.log"
  exit 1
fi
grep -E 'tests passed|Total Test time' "$work/ctest.log"

# Both programs on one fixed clock, which draws the key row.
# libfaketime preloaded, not through the faketime wrapper: the wrapper's
# named semaphore per PID is left behind by runs that were killed, and a later
# run given the same PID fails at once ("sem_open: File exists").
faketime_library=$(find /usr/lib -name libfaketime.so.1 | head -1)
[ -n "$faketime_library" ] || { echo "test-windows: libfaketime not found" >&2; exit 1; }
clock=(env TZ=UTC NO_FAKE_STAT=1 DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$faketime_library" FAKETIME='@2026-05-01 12:00:00')
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
  echo "test-windows: FAILED: $*" >&2
  failed=$((failed + 1))
}

# run_linux NAME KEYS ARGS...: a headless run in $work/NAME/linux, whose
# drive C: is $work/NAME/linux/c; status, standard output and screenshots kept.
run_linux() {
  local name=$1 keys=$2 dir="$work/$1/linux"
  shift 2
  mkdir -p "$dir/shots"
  set +e
  printf '%b' "$keys" | NOCTIVOR_SCREENSHOTS="$dir/shots" "${clock[@]}" "$linux" --display=headless "$@" \
    >"$dir/out" 2>"$dir/err"
  echo $? >"$dir/status"
  set -e
}

# run_windows NAME KEYS ARGS...: the same under Wine in $work/NAME/windows;
# @C@ in ARGS and in NOCTIVOR_DRIVE_C stands for its drive C: as Windows
# names it (Z:\...).
run_windows() {
  local name=$1 keys=$2 dir="$work/$1/windows" args=() arg
  shift 2
  mkdir -p "$dir/shots"
  local drive="Z:${dir//\//\\}\\c"
  for arg in "$@"; do args+=("${arg//@C@/$drive}"); done
  set +e
  printf '%b' "$keys" | NOCTIVOR_SCREENSHOTS="Z:$dir/shots" NOCTIVOR_DRIVE_C="${DRIVE_VARIABLE//@C@/$drive}" \
    "${clock[@]}" wine "$windows" --display=headless "${args[@]}" \
    >"$dir/out" 2>"$dir/err"
  echo $? >"$dir/status"
  set -e
}

# compare NAME [FILE]: the statuses, standard outputs and screenshots of
# both runs alike, and FILE (default DUSKVEIL.CFG) in both drives.
compare() {
  local name=$1 file=${2:-DUSKVEIL.CFG} l="$work/$1/linux" w="$work/$1/windows" shot
  local problems=()
  cmp -s "$l/status" "$w/status" || problems+=("status $(cat "$l/status") on Linux, $(cat "$w/status") under Wine")
  cmp -s "$l/out" "$w/out" || problems+=("standard output differs")
  if [ -e "$l/c/$file" ] || [ -e "$w/c/$file" ]; then
    cmp -s "$l/c/$file" "$w/c/$file" || problems+=("$file differs")
  fi
  for shot in "$l"/shots/*.png; do
    [ -e "$shot" ] || continue
    cmp -s "$shot" "$w/shots/$(basename "$shot")" || problems+=("screenshot $(basename "$shot") differs")
  done
  [ "$(ls "$l/shots" | wc -l)" = "$(ls "$w/shots" | wc -l)" ] || problems+=("another number of screenshots")
  if [ ${#problems[@]} -eq 0 ]; then
    pass
  else
    fail "$name: ${problems[*]} (Wine's note: $(head -c 300 "$w/err"))"
  fi
}

# drive NAME [PASSWORD]: an empty drive C: for both runs, or one whose file
# holds PASSWORD, made by the Linux program.
drive() {
  local name=$1 password=${2:-} side
  for side in linux windows; do mkdir -p "$work/$name/$side/c"; done
  if [ -n "$password" ]; then
    printf '%s\r' "$password" | "$linux" --display=headless --create "$work/$name/linux/c" 2>/dev/null
    cp "$work/$name/linux/c/DUSKVEIL.CFG" "$work/$name/windows/c/"
    cp "$work/$name/linux/c/DUSKVEIL.CFG" "$work/$name/before"
  fi
}

# expect NAME STATUS: the Windows run ended with STATUS.
expect_status() {
  local got
  got=$(cat "$work/$1/windows/status")
  if [ "$got" = "$2" ]; then pass; else fail "$1: status $got, not $2 ($(head -c 300 "$work/$1/windows/err"))"; fi
}

echo "test-windows: whole headless runs, noctivor.exe under Wine against the Linux program"
DRIVE_VARIABLE=""
for case in "change:DUSK:DUSKnew1\r" "wrong-keys:DUSK:XQXQX" "input-ends:DUSK:DU" "missing-file::" \
  "backspace-and-eight:DUSK:DUSKab\bABCDEFGH" "lower-case-taken:DUSK:DUSKnew2\r"; do
  IFS=: read -r name password keys <<<"$case"
  drive "$name" "$password"
  run_linux "$name" "$keys" -C "$work/$name/linux/c"
  run_windows "$name" "$keys" -C @C@
  compare "$name"
done
drive first-file
run_linux first-file 'ABC\r' --create "$work/first-file/linux/c"
run_windows first-file 'ABC\r' --create @C@
compare first-file
drive refused-setting DUSK
run_linux refused-setting '' --display=nonsense -C "$work/refused-setting/linux/c"
run_windows refused-setting '' --display=nonsense -C @C@
compare refused-setting
expect_status refused-setting 5

# The Windows ways to name drive C: each changes the file as -C did above.
drive forward-slashes DUSK
run_linux forward-slashes 'DUSKnew1\r' -C "$work/forward-slashes/linux/c"
run_windows forward-slashes 'DUSKnew1\r' -C "Z:$work/forward-slashes/windows/c"
compare forward-slashes
drive path-argument DUSK
mv "$work/path-argument/windows/c/DUSKVEIL.CFG" "$work/path-argument/windows/c/duskveil.cfg"
mv "$work/path-argument/linux/c/DUSKVEIL.CFG" "$work/path-argument/linux/c/duskveil.cfg"
run_linux path-argument 'DUSKnew1\r' "$work/path-argument/linux/c/duskveil.cfg"
run_windows path-argument 'DUSKnew1\r' '@C@\duskveil.cfg'
compare path-argument duskveil.cfg
drive drive-variable DUSK
run_linux drive-variable 'DUSKnew1\r' -C "$work/drive-variable/linux/c"
DRIVE_VARIABLE=@C@ run_windows drive-variable 'DUSKnew1\r'
compare drive-variable
# Without -C, drive C: is %LOCALAPPDATA%\noctivor, here the prefix's own.
drive local-app-data DUSK
wine cmd /c 'echo %LOCALAPPDATA%' >"$work/local-app-data/windows/name" 2>/dev/null
winepath -u "$(tr -d '\r\n' <"$work/local-app-data/windows/name")" >"$work/local-app-data/windows/unix" 2>/dev/null
local_app_data=$(cat "$work/local-app-data/windows/unix")
mkdir -p "$local_app_data/noctivor"
mv "$work/local-app-data/windows/c/DUSKVEIL.CFG" "$local_app_data/noctivor/"
run_linux local-app-data 'DUSKnew1\r' -C "$work/local-app-data/linux/c"
run_windows local-app-data 'DUSKnew1\r'
mv "$local_app_data/noctivor/DUSKVEIL.CFG" "$work/local-app-data/windows/c/"
compare local-app-data

# stopped_with_file_kept NAME: the stopped run in $dir ended with status 4,
# its drive holding only the file, unchanged from NAME's before.
stopped_with_file_kept() {
  if [ "$status" = 4 ] && cmp -s "$work/$1/before" "$dir/c/DUSKVEIL.CFG" && [ "$(ls -A "$dir/c")" = DUSKVEIL.CFG ]; then
    pass
  else
    fail "$1: status $status, the file $(cmp -s "$work/$1/before" "$dir/c/DUSKVEIL.CFG" && echo kept || echo changed), drive holds $(ls -A "$dir/c") ($(head -c 300 "$dir/err"))"
  fi
}

# Ctrl+C (Wine gives the console's control event for SIGINT) ends the run
# with status 4 and the file untouched, also while it waits for a key.
drive ctrl-c DUSK
mkfifo "$work/ctrl-c/keys"
dir="$work/ctrl-c/windows"
mkdir -p "$dir"
mkdir -p "$dir/shots"
# A background job of a script starts with SIGINT ignored, and a run keeps
# what its parent ignored: it is given back its default.
NOCTIVOR_SCREENSHOTS="Z:$dir/shots" env --default-signal=INT wine "$windows" --display=headless -C "Z:$dir/c" <"$work/ctrl-c/keys" \
  >"$dir/out" 2>"$dir/err" &
run_pid=$!
exec 7>"$work/ctrl-c/keys"
printf 'DU' >&7
# A picture is taken before each key is awaited: the third is the wait for the third key.
for _ in $(seq 200); do
  [ -e "$dir/shots/0003.png" ] && break
  sleep 0.05
done
kill -INT "$run_pid"
set +e
wait "$run_pid"
status=$?
set -e
exec 7>&-
run_pid=""
stopped_with_file_kept ctrl-c

# A read-only file (DOS's attribute on Windows, no write bit on Linux) is
# refused with the same report, and kept.
drive read-only DUSK
chmod 444 "$work/read-only/linux/c/DUSKVEIL.CFG"
run_linux read-only 'DUSKnew1\r' -C "$work/read-only/linux/c"
wine cmd /c attrib +r "Z:${work//\//\\}\\read-only\\windows\\c\\DUSKVEIL.CFG" >"$work/attrib.log" 2>&1
run_windows read-only 'DUSKnew1\r' -C @C@
compare read-only
chmod 644 "$work/read-only/linux/c/DUSKVEIL.CFG" "$work/read-only/windows/c/DUSKVEIL.CFG"
expect_status read-only 1

# Runs killed at every moment of a change leave the old file or the new one,
# whole, and the next run changes it as if nothing had happened.
drive killed DUSK
dir="$work/killed/windows"
kills=0
changed=0
# killed_after DELAY: a change killed DELAY ms after its start; `changed`
# says whether the new file stood after it.
killed_after() {
  local delay=$1 status
  cp "$work/killed/before" "$dir/c/DUSKVEIL.CFG"
  printf 'DUSKnew1\r' >"$work/killed/keys"
  wine "$windows" --display=headless -C "Z:$dir/c" <"$work/killed/keys" >"$dir/out" 2>"$dir/err" &
  run_pid=$!
  sleep "0.$(printf '%03d' "$delay")"
  kill -KILL "$run_pid" 2>/dev/null && kills=$((kills + 1))
  wait "$run_pid" 2>/dev/null || true
  run_pid=""
  changed=0
  if ! cmp -s "$dir/c/DUSKVEIL.CFG" "$work/killed/before"; then
    changed=1
    # Not the old file: then the new one, readable as NEW1.
    set +e
    printf 'NEW1X' | "$linux" --display=headless -C "$dir/c" >/dev/null 2>&1
    status=$?
    set -e
    [ "$status" = 3 ] || fail "killed after ${delay} ms: the file is neither the old one nor the new one"
  fi
}
first_new=""
for delay in $(seq 0 8 240); do
  killed_after "$delay"
  [ -n "$first_new" ] || [ "$changed" = 0 ] || first_new=$delay
done
# Then every millisecond about the moment the new file first came, where
# the save's temporary, lock and rename are.
if [ -n "$first_new" ]; then
  for delay in $(seq $((first_new > 24 ? first_new - 24 : 0)) $((first_new + 8))); do killed_after "$delay"; done
fi
cp "$work/killed/before" "$dir/c/DUSKVEIL.CFG"
printf 'DUSKnew1\r' | wine "$windows" --display=headless -C "Z:$dir/c" >"$dir/out" 2>"$dir/err" ||
  fail "after the killed runs, a change failed: $(cat "$dir/err")"
leftovers=""
for entry in "$dir/c"/* "$dir/c"/.*; do
  case ${entry##*/} in . | .. | DUSKVEIL.CFG) ;; *) [ -e "$entry" ] && leftovers+=" ${entry##*/}" ;; esac
done
[ -z "$leftovers" ] || fail "after the killed runs and one more change, left beside the file:$leftovers"
[ "$kills" -gt 0 ] || fail "no run was killed in time"
pass

# Disk images as drive C:, made as the Linux tests make them: for the same
# keys and clock both programs leave the same image bytes, by every way of
# naming the image, mtools reads the new file and fsck.fat finds the volume
# clean; an image another program has open for writing is refused, unchanged.
export MTOOLS_SKIP_CHECK=1
# make_image KIND FILE: an empty FAT volume; the volume's offset is printed.
make_image() {
  case $1 in
    floppy) mkfs.fat -C "$2" 1440 >/dev/null && echo 0 ;;
    partitioned16)
      truncate -s 33546240 "$2" && echo 'start=63, type=6' | sfdisk -q "$2" &&
        mkfs.fat -F 16 --offset=63 "$2" 32728 >/dev/null && echo $((63 * 512))
      ;;
    partitioned32)
      truncate -s 50331648 "$2" && echo 'start=2048, size=96256, type=c' | sfdisk -q "$2" &&
        mkfs.fat -F 32 --offset=2048 "$2" 48128 >/dev/null && echo $((2048 * 512))
      ;;
  esac
}
# volume_clean IMAGE OFFSET: fsck.fat -n finds nothing on the volume.
volume_clean() {
  dd if="$1" of="$1.volume" bs=512 skip=$(($2 / 512)) status=none
  local status=0
  fsck.fat -n "$1.volume" >"$1.fsck" 2>&1 || status=$?
  rm -f "$1.volume"
  return "$status"
}
windows_path() { local path="Z:$1"; echo "${path//\//\\}"; }
# compare_images NAME OFFSET: the statuses and standard outputs alike, the
# images byte for byte alike, DUSKVEIL.CFG read by mtools, the volume clean.
compare_images() {
  local name=$1 offset=$2 l="$work/$1/linux" w="$work/$1/windows" problems=()
  cmp -s "$l/status" "$w/status" || problems+=("status $(cat "$l/status") on Linux, $(cat "$w/status") under Wine")
  [ "$(cat "$l/status")" = 0 ] || problems+=("the Linux run ended with $(cat "$l/status")")
  cmp -s "$l/out" "$w/out" || problems+=("standard output differs")
  cmp -s "$l/disk.img" "$w/disk.img" || problems+=("the images differ")
  mtype -i "$w/disk.img@@$offset" ::DUSKVEIL.CFG >"$w/read" 2>&1 || problems+=("mtype cannot read it: $(cat "$w/read")")
  mtype -i "$l/disk.img@@$offset" ::DUSKVEIL.CFG >"$l/read" 2>&1
  cmp -s "$l/read" "$w/read" || problems+=("mtype reads other bytes")
  cmp -s "$work/$name/before" "$w/read" && problems+=("the file was not changed")
  volume_clean "$w/disk.img" "$offset" || problems+=("fsck.fat: $(cat "$w/disk.img.fsck")")
  if [ ${#problems[@]} -eq 0 ]; then
    pass
  else
    fail "$name: ${problems[*]} (Wine's note: $(head -c 300 "$w/err"))"
  fi
}
# image_drive NAME KIND [PASSWORD]: the same image on both sides, holding a
# DUSKVEIL.CFG of PASSWORD made by the Linux program, or none; prints the offset.
image_drive() {
  local name=$1 kind=$2 password=${3:-} offset
  mkdir -p "$work/$name/linux" "$work/$name/windows" "$work/$name/made"
  offset=$(make_image "$kind" "$work/$name/linux/disk.img")
  if [ -n "$password" ]; then
    printf '%s\r' "$password" | "$linux" --display=headless --create "$work/$name/made" 2>/dev/null
    mcopy -i "$work/$name/linux/disk.img@@$offset" "$work/$name/made/DUSKVEIL.CFG" ::DUSKVEIL.CFG
    cp "$work/$name/made/DUSKVEIL.CFG" "$work/$name/before"
  else
    : >"$work/$name/before"
  fi
  cp "$work/$name/linux/disk.img" "$work/$name/windows/disk.img"
  echo "$offset"
}
for kind in floppy partitioned16 partitioned32; do
  for way in option path variable create; do
    name="image-$kind-$way"
    password=DUSK keys='DUSKnew1\r'
    [ "$way" = create ] && password='' keys='NEW\r'
    offset=$(image_drive "$name" "$kind" "$password")
    image_l="$work/$name/linux/disk.img"
    image_w=$(windows_path "$work/$name/windows/disk.img")
    DRIVE_VARIABLE=""
    case $way in
      option)
        run_linux "$name" "$keys" -C "$image_l"
        run_windows "$name" "$keys" -C "$image_w"
        ;;
      path)
        run_linux "$name" "$keys" "$image_l"
        run_windows "$name" "$keys" "$image_w"
        ;;
      variable)
        NOCTIVOR_DRIVE_C="$image_l" run_linux "$name" "$keys"
        DRIVE_VARIABLE="$image_w" run_windows "$name" "$keys"
        ;;
      create)
        run_linux "$name" "$keys" --create -C "$image_l"
        run_windows "$name" "$keys" --create -C "$image_w"
        ;;
    esac
    compare_images "$name" "$offset"
  done
done
DRIVE_VARIABLE=""

# An emulator's handle open for writing (the helper's, with the share mode
# an emulator opens with) keeps a change out: status 1 with the image named,
# no key read, the image as it was.
name=image-in-use
offset=$(image_drive "$name" floppy DUSK)
cp "$work/$name/windows/disk.img" "$work/$name/untouched.img"
mkfifo "$work/$name/hold"
wine "$helper" hold-for-writing "$(windows_path "$work/$name/windows/disk.img")" \
  "$(windows_path "$work/$name/held")" <"$work/$name/hold" >"$work/$name/helper.log" 2>&1 &
run_pid=$!
exec 7>"$work/$name/hold"
for _ in $(seq 200); do
  [ -e "$work/$name/held" ] && break
  sleep 0.05
done
run_windows "$name" 'DUSKnew1\r' -C "$(windows_path "$work/$name/windows/disk.img")"
exec 7>&-
wait "$run_pid" || true
run_pid=""
if [ "$(cat "$work/$name/windows/status")" = 1 ] && cmp -s "$work/$name/untouched.img" "$work/$name/windows/disk.img" &&
  grep -q "in use" "$work/$name/windows/err" && grep -q 'disk.img' "$work/$name/windows/err"; then
  pass
else
  fail "$name: status $(cat "$work/$name/windows/status"), the image $(cmp -s "$work/$name/untouched.img" "$work/$name/windows/disk.img" && echo kept || echo changed), the note: $(head -c 300 "$work/$name/windows/err")"
fi

# Ctrl+Break, Ctrl+C and the console window closed, given as Windows gives
# them (the helper starts a thread of the run's own at the system's control
# routine) while the run waits for its third key: status 4, the file
# untouched, nothing left beside it.
for event in break c close; do
  name="control-$event"
  drive "$name" DUSK
  dir="$work/$name/windows"
  mkdir -p "$dir/shots"
  mkfifo "$work/$name/keys"
  NOCTIVOR_SCREENSHOTS="Z:$dir/shots" wine "$helper" control-event "$event" "$(windows_path "$dir/shots/0003.png")" \
    "$windows" --display=headless -C "$(windows_path "$dir/c")" <"$work/$name/keys" >"$dir/out" 2>"$dir/err" &
  run_pid=$!
  exec 7>"$work/$name/keys"
  printf 'DU' >&7
  set +e
  wait "$run_pid"
  status=$?
  set -e
  exec 7>&-
  run_pid=""
  stopped_with_file_kept "$name"
done

# Locks across hosts: a Linux run and a Windows run under Wine saving in one
# folder keep to one lock. The run that takes it first is stopped by strace
# the moment it has it: a SIGSTOP as the first fcntl on the lock file
# returns, the Linux run's own (its open-file-description lock) or the Wine
# server's, which sets the POSIX lock of Wine's LockFileEx. strace's filter
# is the lock file, so nothing else of the server's waits (its registry
# saves go on). Meanwhile the other run tries to save and gives up with
# status 1; then the holder goes on, and the file is as the holder leaves it.
# traced PID NAME: the child of strace PID that runs the program NAME (strace
# starts another child of its own first).
traced() {
  local child
  for child in $(cat "/proc/$1/task/$1/children" 2>/dev/null); do
    case $(readlink "/proc/$child/exe" 2>/dev/null) in */"$2") echo "$child" && return 0 ;; esac
  done
  return 1
}
# stopped PID: the process is stopped (T), or stopped under strace (t).
stopped() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  case ${stat%% *} in T | t) return 0 ;; *) return 1 ;; esac
}
# write_lock_on FILE: a write lock is held on FILE, a POSIX one (Wine's) or
# an open-file-description one (the Linux run's).
write_lock_on() {
  local inode
  inode=$(stat -c %i "$1" 2>/dev/null) || return 1
  grep -qE "(POSIX|OFDLCK) +ADVISORY +WRITE +[-0-9]+ +[0-9a-f]+:[0-9a-f]+:$inode " /proc/locks
}
# held_outcome NAME HOLDER_STATUS WAITER_STATUS: the holder saved HOLD, the
# waiter was refused and said why, and the file decodes to HOLD (a run
# typing HOLD and one more key goes on to the new password; WAIT's file
# would take five wrong keys).
held_outcome() {
  local name=$1 holder=$2 waiter=$3 check
  set +e
  printf 'HOLDX' | "$linux" --display=headless -C "$work/$name/c" >/dev/null 2>&1
  check=$?
  set -e
  if [ "$holder" = 0 ] && [ "$waiter" = 1 ] && grep -q "another run is saving" "$work/$name/waiter.err" &&
    [ "$check" = 3 ]; then
    pass
  else
    fail "$name: the holder ended with $holder ($(head -c 300 "$work/$name/holder.err")), the waiter with $waiter ($(head -c 300 "$work/$name/waiter.err")), the file $([ "$check" = 3 ] && echo holds HOLD || echo "does not hold HOLD")"
  fi
}
# lock_held_by HOST: HOST's run (linux or wine) takes the lock and is held
# there while the other host's run saves in the same folder.
lock_held_by() {
  local name="lock-held-by-$1" dir c lock holder waiter hold waiter_run
  dir="$work/$name"
  mkdir -p "$dir/c"
  c=$(realpath "$dir/c")
  printf 'DUSK\r' | "$linux" --display=headless --create "$c" 2>/dev/null
  lock="$c/.DUSKVEIL.CFG.noctivor.lock"
  hold=(strace -f -qq -o /dev/null -e trace=fcntl -e inject=fcntl:signal=SIGSTOP:when=1 -P "$lock")
  if [ "$1" = wine ]; then
    # The Wine server under strace, then the usual one again; the old one is
    # waited for, or the new one would find it still there.
    stop_wine
    wineserver -w
    "${hold[@]}" wineserver -f -p >"$dir/wineserver.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 200); do
      held_pid=$(traced "$server_pid" wineserver64) && break
      sleep 0.01
    done
    # Wine's services started first, as start_wine does.
    wine cmd /c exit >"$dir/warm-up.log" 2>&1
    printf 'DUSKhold\r' | wine "$windows" --display=headless -C "$(windows_path "$c")" \
      >"$dir/holder.out" 2>"$dir/holder.err" &
    run_pid=$!
    waiter_run=("$linux" --display=headless -C "$c")
  else
    printf 'DUSKhold\r' | "${hold[@]}" "$linux" --display=headless -C "$c" >"$dir/holder.out" 2>"$dir/holder.err" &
    run_pid=$!
    waiter_run=(wine "$windows" --display=headless -C "$(windows_path "$c")")
  fi
  local held=0
  for _ in $(seq 3000); do
    [ "$1" = wine ] || held_pid=$(traced "$run_pid" noctivor) || held_pid=""
    if [ -n "$held_pid" ] && stopped "$held_pid" && write_lock_on "$lock"; then
      held=1
      break
    fi
    sleep 0.01
  done
  set +e
  waiter=""
  [ "$held" = 0 ] || {
    printf 'DUSKwait\r' | "${waiter_run[@]}" >"$dir/waiter.out" 2>"$dir/waiter.err"
    waiter=$?
  }
  [ -z "$held_pid" ] || kill -CONT "$held_pid" 2>/dev/null
  held_pid=""
  wait "$run_pid"
  holder=$?
  set -e
  run_pid=""
  if [ "$held" = 1 ]; then
    held_outcome "$name" "$holder" "$waiter"
  else
    fail "$name: the holder was never seen stopped with the lock taken (it ended with $holder: $(head -c 300 "$dir/holder.err"))"
  fi
  if [ "$1" = wine ]; then
    stop_wine
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
    start_wine
  fi
}
lock_held_by linux
lock_held_by wine

echo "test-windows: a Linux run and a Wine run saving in one folder keep each other's temporary files"
if bash "$root/tests/runs/windows/temporaries_across_hosts_test.sh" "$windows" "$linux" >"$work/temporaries.log" 2>&1; then
  pass
else
  fail "the temporaries across hosts: $(cat "$work/temporaries.log")"
fi
grep -v '^PASS$' "$work/temporaries.log" || true

echo "test-windows: the terminal display, noctivor.exe in Wine's console in tmux panes against the Linux program"
# The console's test runs once: its panes that died before drawing anything
# were the faketime wrapper's, which ended at once on a named semaphore left
# by an earlier wrapper of the same PID (and its runs that did not end, the
# wrapper's waiting for Wine's processes that outlived the program); the
# test now preloads libfaketime.
if bash "$root/tests/runs/windows/console_tmux_test.sh" "$windows" "$linux" >"$work/console.log" 2>&1; then
  cat "$work/console.log"
  pass
else
  cat "$work/console.log"
  fail "the terminal display under Wine"
fi

# The window, on a virtual X server of its own: Wine's desktop process takes
# the display of the first program its server starts, so the server starts
# again for it. It runs once: its first try failed in full runs where Wine
# missed the test's resize of the window, which the test's resize now
# recovers from (size_window).
echo "test-windows: the window under Wine, typed at on a virtual X server"
stop_wine
if bash "$root/tests/runs/windows/window_wine_xvfb_test.sh" "$windows" "$linux" >"$work/window.log" 2>&1; then
  pass
else
  fail "the window: $(cat "$work/window.log")"
fi
grep -v '^PASS$' "$work/window.log" || true

echo "test-windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
