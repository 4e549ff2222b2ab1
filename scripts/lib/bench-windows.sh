# shellcheck shell=bash
# Sourced by scripts/bench.sh: the Windows program's start under Wine (not a
# test), two figures, each timed from start to exit: noctivor.exe's headless
# run to its first frame (no key comes, so the run draws the framed screen,
# takes its one picture and ends as the input ends, status 3), and its whole
# headless change (the stored password typed, the same one again as the new
# password, saved: the file holds the same password after every run),
# against two C++ hello worlds built by the same MinGW-w64 compiler, the
# plain one and one importing the system DLLs noctivor.exe imports
# (tools/bench/hello_win32.cpp), all under one Wine server kept running;
# medians and spreads of interleaved runs, in milliseconds.
# Usage: scripts/bench.sh windows [RUNS]   (default 40 runs of each)
: "${root:?the sourcing script sets root to the repository}"
runs=${1:-40}
program_folder=$(bash "$root/scripts/build-windows.sh" | tail -n 1)
program="$program_folder/noctivor.exe"
work=$(mktemp -d)
# shellcheck source=scripts/lib/wine.sh
source "$root/scripts/lib/wine.sh"
cleanup() {
  stop_wine
  rm -rf "$work"
}
trap cleanup EXIT
x86_64-w64-mingw32-g++-posix -O2 -static -o "$work/hello.exe" "$root/tools/bench/hello.cpp"
x86_64-w64-mingw32-g++-posix -O2 -static -o "$work/hello-win32.exe" "$root/tools/bench/hello_win32.cpp" -luser32 -ladvapi32
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' '; }
mkdir -p "$work/c" "$work/shots"
start_wine
printf 'DUSK\r' | wine "$program" --display=headless --create "Z:$work/c" >"$work/out" 2>&1

elapsed_ms() {
  local start end
  start=$(date +%s%N)
  "$@" >"$work/out" 2>&1 </dev/null || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
# keys_ms KEYS COMMAND...: elapsed_ms with KEYS on standard input.
keys_ms() {
  local keys=$1 start end status
  shift
  printf '%b' "$keys" >"$work/keys"
  start=$(date +%s%N)
  "$@" >"$work/out" 2>&1 <"$work/keys" && status=0 || status=$?
  end=$(date +%s%N)
  [ "$status" = 0 ] || { echo "bench windows: a change ended with status $status ($(head -c 200 "$work/out"))" >&2; return 1; }
  echo $(((end - start) / 1000))
}
: >"$work/hello"
: >"$work/hello-win32"
: >"$work/first-frame"
: >"$work/change"
for _ in $(seq "$runs"); do
  elapsed_ms wine "$work/hello.exe" >>"$work/hello"
  elapsed_ms wine "$work/hello-win32.exe" >>"$work/hello-win32"
  elapsed_ms env NOCTIVOR_SCREENSHOTS="Z:$work/shots" wine "$program" --display=headless -C "Z:$work/c" >>"$work/first-frame"
  keys_ms 'DUSKDUSK\r' wine "$program" --display=headless -C "Z:$work/c" >>"$work/change"
done
[ -s "$work/shots/0001.png" ] || { echo "bench windows: the run drew no first frame" >&2; exit 1; }
summary() {
  sort -n "$1" | awk -v name="$2" '{ v[NR] = $1 } END {
    printf "%-40s median %6.1f ms   (10%% %6.1f, 90%% %6.1f, %d runs)\n", name, v[int((NR + 1) / 2)] / 1000,
      v[int(NR * 0.1) + 1] / 1000, v[int(NR * 0.9)] / 1000, NR }'
}
echo "Wine $(wine --version 2>/dev/null | head -n 1), one server kept running"
echo "noctivor.exe imports $(imports "$program")"
echo "the second hello world imports $(imports "$work/hello-win32.exe")"
summary "$work/hello" "hello world (MinGW-w64, static)"
summary "$work/hello-win32" "hello world importing USER32, ADVAPI32"
summary "$work/first-frame" "noctivor.exe, start to first frame"
summary "$work/change" "noctivor.exe, a whole headless change"
