#!/usr/bin/env bash
# Benchmark of the window backend (not a test), on its own virtual X server:
#   start to first presented frame, against a bare SDL2 program that opens a
#   window of the same size and presents once; idle CPU over 5 s at the
#   prompt; peak memory. Both SDL renderers are measured: the software one
#   straight into the window's framebuffer (what noctivor uses) and OpenGL.
# Usage: scripts/bench-window.sh [RUNS]     (default 15 runs of each start)
# NOCTIVOR_BINARY=path measures that binary instead of building one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-15}
"$root/scripts/setup.sh" test

bench="$root/build/bench"
binary=${NOCTIVOR_BINARY:-}
if [ -z "$binary" ]; then
  "$root/scripts/build.sh" "$bench/noctivor" -DNOCTIVOR_TESTS=OFF >/dev/null
  binary="$bench/noctivor/src/noctivor"
fi
mkdir -p "$bench"
sdl_flags=$(pkg-config --cflags --libs sdl2)
g++ -std=c++20 -O2 -shared -fPIC -o "$bench/present_probe.so" "$root/tools/bench/present_probe.cpp" -ldl
g++ -std=c++20 -O2 -o "$bench/first_frame" "$root/tools/bench/first_frame.cpp"
# shellcheck disable=SC2086
g++ -std=c++20 -O2 -o "$bench/bare_window" "$root/tools/bench/bare_window.cpp" $sdl_flags

work=$(mktemp -d)
xvfb_pid=""
run_pid=""
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# On 1920 x 1080 noctivor opens its window at 960 x 720; the bare program opens the same.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"
unset WAYLAND_DISPLAY
mkdir -p "$work/drive"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/drive/"
export NOCTIVOR_DRIVE_C="$work/drive" NOCTIVOR_DISPLAY=window

renderer_env() {  # $1: software or opengl
  if [ "$1" = software ]; then
    echo "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0"
  else
    echo "SDL_RENDER_DRIVER=opengl SDL_FRAMEBUFFER_ACCELERATION=1"
  fi
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

first_frames() {  # $1 renderer: prints "noctivor-median bare-median"
  local environment
  environment=$(renderer_env "$1")
  : >"$work/own"; : >"$work/bare"
  for _ in $(seq "$runs"); do  # alternate, so both see the same machine
    env $environment "$bench/first_frame" "$bench/present_probe.so" "$binary" >>"$work/own" </dev/null
    env $environment "$bench/first_frame" "$bench/present_probe.so" "$bench/bare_window" 960 720 >>"$work/bare"
  done
  echo "$(median <"$work/own") $(median <"$work/bare")"
}

cpu_ns() {  # CPU time of every thread of process $1, in nanoseconds
  cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'
}

peak_kib() { awk '/^VmHWM/ { print $2 }' /proc/"$1"/status; }

idle_and_memory() {  # $1 renderer: prints "idle-percent noctivor-peak-KiB bare-peak-KiB"
  local environment before after own bare
  environment=$(renderer_env "$1")
  env $environment "$binary" </dev/null >/dev/null 2>&1 &
  run_pid=$!
  sleep 1.5  # at the prompt, the screen painted and presented
  before=$(cpu_ns "$run_pid")
  sleep 5
  after=$(cpu_ns "$run_pid")
  own=$(peak_kib "$run_pid")
  kill "$run_pid"; wait "$run_pid" 2>/dev/null || true
  run_pid=""
  env $environment "$bench/bare_window" 960 720 3 &
  run_pid=$!
  sleep 1.5
  bare=$(peak_kib "$run_pid")
  wait "$run_pid" || true
  run_pid=""
  echo "$(awk -v d=$((after - before)) 'BEGIN { printf "%.3f", d / 5e9 * 100 }') $own $bare"
}

echo "noctivor window benchmark: $runs starts each, Xvfb 1920x1080, window 960x720"
printf '%-10s | %-27s | %-19s | %s\n' renderer "first frame, ms (median)" "idle CPU at prompt" "peak memory (VmHWM), MiB"
printf '%-10s | %-27s | %-19s | %s\n' "" "noctivor  bare SDL2  ratio" "noctivor, over 5 s" "noctivor  bare SDL2"
for renderer in software opengl; do
  read -r own bare <<<"$(first_frames "$renderer")"
  read -r idle own_kib bare_kib <<<"$(idle_and_memory "$renderer")"
  printf '%-10s | %8.1f  %9.1f  %5.2fx | %18s%% | %8.1f  %9.1f\n' "$renderer" "$own" "$bare" \
    "$(awk -v a="$own" -v b="$bare" 'BEGIN { print a / b }')" "$idle" \
    "$(awk -v k="$own_kib" 'BEGIN { print k / 1024 }')" "$(awk -v k="$bare_kib" 'BEGIN { print k / 1024 }')"
done
echo "goals: first frame <= 1.2x the bare program; idle CPU <= 0.5 % of a core"
