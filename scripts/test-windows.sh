#!/usr/bin/env bash
# Builds noctivor for Windows with its tests (the windows-tests preset) and
# runs them under Wine (scripts/lib/wine.sh): the unit
# tests through ctest, then whole headless runs of noctivor.exe against the
# Linux program (the demo preset) for the same keys on the same clock: the
# same password file bytes, screenshots, fatal report and exit status; the
# Windows ways to name drive C:; Ctrl+C; then the terminal display in Wine's
# console in tmux panes (tests/runs/windows/console_tmux_test.sh) and the
# window on a virtual X server (tests/runs/windows/window_wine_xvfb_test.sh).
# Installs what is missing first. Exits 0 when everything passed.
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

work=$(mktemp -d)
# shellcheck source=scripts/lib/wine.sh
source "$root/scripts/lib/wine.sh"
run_pid=""
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  stop_wine
  rm -rf "$work"
}
trap cleanup EXIT
start_wine
# The test binary's first start, with files as its output: ctest reads each
# test's output through a pipe to its end.
wine "$root/build/windows-tests/tests/noctivor_tests.exe" --gtest_list_tests >"$work/warm-up.log" 2>&1

echo "test-windows: the unit tests, built for Windows, under Wine"
if ! ctest --test-dir "$root/build/windows-tests" -j"$CTEST_PARALLEL_LEVEL" --output-on-failure \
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
if [ "$status" = 4 ] && cmp -s "$work/ctrl-c/before" "$dir/c/DUSKVEIL.CFG" && [ "$(ls -A "$dir/c")" = DUSKVEIL.CFG ]; then
  pass
else
  fail "ctrl-c: status $status, the file $(cmp -s "$work/ctrl-c/before" "$dir/c/DUSKVEIL.CFG" && echo kept || echo changed), drive holds $(ls -A "$dir/c")"
fi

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
for delay in $(seq 0 8 240); do
  cp "$work/killed/before" "$dir/c/DUSKVEIL.CFG"
  printf 'DUSKnew1\r' >"$work/killed/keys"
  wine "$windows" --display=headless -C "Z:$dir/c" <"$work/killed/keys" >"$dir/out" 2>"$dir/err" &
  run_pid=$!
  sleep "0.$(printf '%03d' "$delay")"
  kill -KILL "$run_pid" 2>/dev/null && kills=$((kills + 1))
  wait "$run_pid" 2>/dev/null || true
  run_pid=""
  if ! cmp -s "$dir/c/DUSKVEIL.CFG" "$work/killed/before"; then
    # Not the old file: then the new one, readable as NEW1.
    set +e
    printf 'NEW1X' | "$linux" --display=headless -C "$dir/c" >/dev/null 2>&1
    status=$?
    set -e
    [ "$status" = 3 ] || fail "killed after ${delay} ms: the file is neither the old one nor the new one"
  fi
done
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

echo "test-windows: the terminal display, noctivor.exe in Wine's console in tmux panes against the Linux program"
if bash "$root/tests/runs/windows/console_tmux_test.sh" "$windows" "$linux" >"$work/console.log" 2>&1; then
  cat "$work/console.log"
  pass
else
  cat "$work/console.log"
  fail "the terminal display under Wine"
fi

# The window, on a virtual X server of its own: Wine's desktop process takes
# the display of the first program its server starts, so the server starts
# again for it.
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
