# shellcheck shell=bash
# Sourced by scripts/bench.sh: the Windows program's start under Wine (not a
# test), on a virtual X server (Xvfb 1920 x 1080, no window manager), all
# under one Wine server kept running, the kinds of run interleaved:
#   headless, each timed from start to exit: noctivor.exe's run to its first
#     frame (no key comes, so the run draws the framed screen, takes its one
#     picture and ends as the input ends, status 3), and its whole headless
#     change (the stored password typed, the same one again as the new
#     password, saved: the file holds the same password after every run),
#     against two C++ hello worlds built by the same MinGW-w64 compiler, the
#     plain one and one importing the system DLLs noctivor.exe imports
#     (tools/bench/hello_win32.cpp);
#   the window, when this build has one: start to its first picture at the X
#     server (tools/bench/x_first_pixels), against a bare Win32 window showing
#     a picture scaled with StretchDIBits (tools/bench/hello_window_win32.cpp);
#   the console: noctivor.exe --display=terminal on an 80 x 24
#     pseudo-terminal, where Wine's console draws, from start to its first
#     frame as the terminal receives it (tools/bench/pty_first_frame: the
#     output up to its first pause of 200 ms), against a console hello world
#     importing the same DLLs that writes one screen of coloured half blocks
#     (tools/bench/hello_console_win32.cpp); both on one fixed clock, so the
#     picture's colours and bytes are the same from run to run.
# Medians and spreads, in milliseconds (the console's: medians).
# Usage: scripts/bench.sh windows [RUNS]   (default 40 runs of each)
: "${root:?the sourcing script sets root to the repository}"
runs=${1:-40}
"$root/scripts/setup.sh" test  # Xvfb, and the bench preset's build packages
program_folder=$(bash "$root/scripts/build-windows.sh" | tail -n 1)
program="$program_folder/noctivor.exe"
# shellcheck source=scripts/lib/bench-common.sh
source "$root/scripts/lib/bench-common.sh"
work=$(mktemp -d)
# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
# shellcheck source=scripts/lib/wine.sh
source "$root/scripts/lib/wine.sh"
xvfb_pid=""
cleanup() {
  stop_wine
  [ -n "$xvfb_pid" ] && stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
compile() { x86_64-w64-mingw32-g++-posix -O2 -static -o "$work/$1.exe" "$root/tools/bench/$2" "${@:3}"; }
compile hello hello.cpp
compile hello-win32 hello_win32.cpp -luser32 -lgdi32 -ladvapi32 -lcomdlg32 -limm32 -lole32 -loleaut32 -lshell32 -lversion -lwinmm
compile hello-window hello_window_win32.cpp -luser32 -lgdi32
compile hello-console hello_console_win32.cpp -luser32 -lgdi32 -ladvapi32 -lcomdlg32 -limm32 -lole32 -loleaut32 -lshell32 -lversion -lwinmm
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' '; }
mkdir -p "$work/c" "$work/shots"
# Wine's desktop process takes the display of the first program of its server.
unset WAYLAND_DISPLAY
start_xvfb 1920x1080 || { echo "bench windows: Xvfb did not start" >&2; exit 1; }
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
# window_us TITLE COMMAND...: start to the first picture of the window
# titled TITLE..., in microseconds as the others; the run is ended then.
window_us() {
  local title=$1 ms
  shift
  ms=$("$tools/x_first_pixels" "$title" "$@" </dev/null 2>"$work/window.err") || return 1
  awk -v ms="$ms" 'BEGIN { printf "%d\n", ms * 1000 }'
}
# The window is measured only where this build has one.
window=0
window_us noctivor wine "$program" --display=window -C "Z:$work/c" >/dev/null && window=1
: >"$work/hello"
: >"$work/hello-win32"
: >"$work/first-frame"
: >"$work/change"
: >"$work/hello-window"
: >"$work/window"
for _ in $(seq "$runs"); do
  elapsed_ms wine "$work/hello.exe" >>"$work/hello"
  elapsed_ms wine "$work/hello-win32.exe" >>"$work/hello-win32"
  elapsed_ms env NOCTIVOR_SCREENSHOTS="Z:$work/shots" wine "$program" --display=headless -C "Z:$work/c" >>"$work/first-frame"
  keys_ms 'DUSKDUSK\r' wine "$program" --display=headless -C "Z:$work/c" >>"$work/change"
  window_us "hello window" wine "$work/hello-window.exe" >>"$work/hello-window" ||
    { echo "bench windows: the bare window showed no picture ($(cat "$work/window.err"))" >&2; exit 1; }
  if [ "$window" = 1 ]; then
    window_us noctivor wine "$program" --display=window -C "Z:$work/c" >>"$work/window" ||
      { echo "bench windows: the window showed no picture ($(cat "$work/window.err"))" >&2; exit 1; }
  fi
done
[ -s "$work/shots/0001.png" ] || { echo "bench windows: the run drew no first frame" >&2; exit 1; }

# The console, the two programs in turn on fresh pseudo-terminals; each run
# is ended by SIGTERM at its prompt, the file untouched. The clock stands
# still, as Wine's console allows (its desktop does not: it started before).
faketime_library=$(find /usr/lib -name libfaketime.so.1 | head -1)
[ -n "$faketime_library" ] || { echo "bench windows: libfaketime not found" >&2; exit 1; }
clock=(env TZ=UTC NO_FAKE_STAT=1 DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$faketime_library" FAKETIME='2026-05-01 12:00:00')
read -r hello_console_ms hello_console_bytes console_ms console_bytes < <(
  TERM=xterm-256color "$tools/pty_first_frame" "$runs" 80 24 "${clock[@]}" wine "$work/hello-console.exe" -- \
    "${clock[@]}" wine "$program" --display=terminal -C "Z:$work/c" | tr '\n' ' '; echo)
[ -n "$console_bytes" ] || { echo "bench windows: the console showed no frame" >&2; exit 1; }
summary() {
  sort -n "$1" | awk -v name="$2" '{ v[NR] = $1 } END {
    printf "%-40s median %6.1f ms   (10%% %6.1f, 90%% %6.1f, %d runs)\n", name, v[int((NR + 1) / 2)] / 1000,
      v[int(NR * 0.1) + 1] / 1000, v[int(NR * 0.9)] / 1000, NR }'
}
echo "Wine $(wine --version 2>/dev/null | head -n 1), one server kept running, Xvfb 1920 x 1080"
echo "noctivor.exe imports $(imports "$program")"
echo "the second hello world imports $(imports "$work/hello-win32.exe")"
summary "$work/hello" "hello world (MinGW-w64, static)"
summary "$work/hello-win32" "hello world importing the same DLLs"
summary "$work/first-frame" "noctivor.exe, start to first frame"
summary "$work/change" "noctivor.exe, a whole headless change"
summary "$work/hello-window" "bare Win32 window, first picture"
if [ "$window" = 1 ]; then
  summary "$work/window" "noctivor.exe's window, first picture"
else
  echo "noctivor.exe's window: not in this build"
fi
printf '%-40s median %6.1f ms   (%d bytes, %d runs)\n' "console hello world, one screen" "$hello_console_ms" \
  "$hello_console_bytes" "$runs"
printf '%-40s median %6.1f ms   (%d bytes, %sx)\n' "noctivor.exe's console, first frame" "$console_ms" "$console_bytes" \
  "$(awk -v a="$console_ms" -v b="$hello_console_ms" 'BEGIN { printf "%.2f", a / b }')"
echo "The console on an 80 x 24 pseudo-terminal; bytes as the terminal receives them from Wine's console."
