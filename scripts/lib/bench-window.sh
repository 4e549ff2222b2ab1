# shellcheck shell=bash
# Sourced by scripts/bench.sh: the benchmark of the window backend (not a test), on virtual X servers:
#   first frame: start to the first frame's pixels at the X server, against a
#     bare SDL2 program doing what noctivor does up to its first frame
#     (resizable window, minimum size, text input, the picture drawn once:
#     as a streaming texture copied by the renderer, and straight into the
#     window's framebuffer); Xvfb 1920 x 1080, window 960 x 720;
#   idle at the prompt over 5 s: CPU, wakeups (voluntary context switches),
#     peak memory;
#   repaint after one key on Xvfb screens of 960 x 720, 1920 x 1080 and
#     3840 x 2160, the window filling the screen: from the key press handed to
#     the program to the star's pixels at the X server; beside it, what SDL
#     alone takes to show the whole picture again (the renderer's copy and
#     present of a ready texture, and the whole framebuffer sent).
# Every time ends with a pixel read back from the X server (tools/bench/x_round_trip.h).
# Usage: scripts/bench.sh window [RUNS]     (default 15 starts each, 5 runs of 3 stars)
# NOCTIVOR_BINARY=path measures that binary instead of building one.
: "${root:?the sourcing script sets root to the repository}"
runs=${1:-15}
"$root/scripts/setup.sh" test

# shellcheck source=scripts/lib/bench-common.sh
source "$root/scripts/lib/bench-common.sh"

# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
x_workplace


unset WAYLAND_DISPLAY
# The drive on memory when there is some, so that the save's flushes cost nothing here.
drive="$work/drive"
[ -d /dev/shm ] && drive=$(mktemp -d /dev/shm/noctivor-bench.XXXXXX)
mkdir -p "$drive"
cp "$root/data/demo/DUSKVEIL.CFG" "$drive/"
export NOCTIVOR_DRIVE_C="$drive" NOCTIVOR_DISPLAY=window
# Both programs on SDL's software path, as noctivor chooses it.
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

first_frames() {  # prints "noctivor texture surface" medians, ms
  : >"$work/own"; : >"$work/texture"; : >"$work/surface"
  for _ in $(seq "$runs"); do  # alternate, so all see the same machine
    "$tools/first_frame" "$tools/present_probe.so" "$binary" >>"$work/own" </dev/null
    "$tools/first_frame" "$tools/present_probe.so" "$tools/bare_window" texture 960 720 960 720 >>"$work/texture"
    "$tools/first_frame" "$tools/present_probe.so" "$tools/bare_window" surface 960 720 960 720 >>"$work/surface"
  done
  echo "$(median <"$work/own") $(median <"$work/texture") $(median <"$work/surface")"
}

cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'; }
peak_kib() { awk '/^VmHWM/ { print $2 }' /proc/"$1"/status; }

idle_and_memory() {  # prints "idle-percent wakeups-a-second noctivor-peak-KiB bare-peak-KiB"
  local before after woken_before woken_after own bare
  "$binary" </dev/null >/dev/null 2>&1 &
  run_pid=$!
  sleep 1.5  # at the prompt, the screen painted and presented
  before=$(cpu_ns "$run_pid"); woken_before=$(wakeups "$run_pid")
  sleep 5
  after=$(cpu_ns "$run_pid"); woken_after=$(wakeups "$run_pid")
  own=$(peak_kib "$run_pid")
  kill "$run_pid"; wait "$run_pid" 2>/dev/null || true
  run_pid=""
  "$tools/bare_window" surface 960 720 960 720 3 &
  run_pid=$!
  sleep 1.5
  bare=$(peak_kib "$run_pid")
  wait "$run_pid" || true
  run_pid=""
  echo "$(awk -v d=$((after - before)) 'BEGIN { printf "%.3f", d / 5e9 * 100 }')" \
    "$(awk -v w=$((woken_after - woken_before)) 'BEGIN { printf "%.1f", w / 5 }')" "$own" "$bare"
}

# repaints WIDTH HEIGHT: the window filling the screen, three stars a run;
# prints the median from key to pixels at the server, in ms.
repaints() {
  local width=$1 height=$2 window
  : >"$work/repaints"
  for _ in $(seq 5); do
    cp "$root/data/demo/DUSKVEIL.CFG" "$drive/"
    PRESENT_PROBE_MODE=repaint PRESENT_PROBE_FD=5 LD_PRELOAD="$tools/present_probe.so" "$binary" \
      5>"$work/keyed" </dev/null >/dev/null 2>&1 &
    run_pid=$!
    window=""
    for _ in $(seq 200); do
      window=$(xdotool search --class noctivor 2>/dev/null | head -1)
      [ -n "$window" ] && break
      sleep 0.05
    done
    # No window manager: the window is placed and sized over the whole screen.
    xdotool windowmove "$window" 0 0 windowsize "$window" "$width" "$height"
    xdotool mousemove 10 10 windowfocus "$window" 2>/dev/null || true
    sleep 0.6
    : >"$work/keyed"  # the presses before this, if any, are not stars
    for key in d u s; do xdotool key "$key"; sleep 0.3; done
    kill "$run_pid"; wait "$run_pid" 2>/dev/null || true
    run_pid=""
    awk '{ print $1 / 1e6 }' "$work/keyed" >>"$work/repaints"
  done
  median <"$work/repaints"
}

echo "noctivor window benchmark: $(basename "$binary") at $binary"
start_xvfb 1920x1080
read -r own texture surface <<<"$(first_frames)"
read -r idle woken own_kib bare_kib <<<"$(idle_and_memory)"
stop_xvfb
echo
echo "first frame at the X server, ms (median of $runs; Xvfb 1920x1080, window 960x720)"
printf '  noctivor %.2f | bare, texture %.2f (%sx) | bare, framebuffer %.2f (%sx)\n' "$own" "$texture" \
  "$(ratio "$own" "$texture")" "$surface" "$(ratio "$own" "$surface")"
echo "idle at the prompt over 5 s: CPU $idle % of a core, $woken wakeups a second"
printf 'peak memory (VmHWM): noctivor %.1f MiB, bare framebuffer program %.1f MiB\n' \
  "$(awk -v k="$own_kib" 'BEGIN { print k / 1024 }')" "$(awk -v k="$bare_kib" 'BEGIN { print k / 1024 }')"
echo
echo "repaint after one key, ms (median of 15 stars), the window filling the screen"
printf '  %-10s %-10s %10s %18s %18s\n' screen picture noctivor "SDL copy+present" "whole framebuffer"
for size in 960x720 1920x1080 3840x2160; do
  width=${size%x*}
  height=${size#*x}
  factor=$((width / 320 < height / 240 ? width / 320 : height / 240))
  start_xvfb "$size"
  own=$(repaints "$width" "$height")
  read -r copy send <<<"$("$tools/bare_window" repaint "$width" "$height" $((320 * factor)) $((240 * factor)) 15)"
  stop_xvfb
  printf '  %-10s %-10s %10.2f %18.2f %18.2f\n' "$size" "$((320 * factor))x$((240 * factor))" "$own" "$copy" "$send"
done
echo "goals: first frame <= 1.2x the bare program; repaint <= 1 ms at 1920x1080 and <= 3 ms at 3840x2160"
[ "$drive" != "$work/drive" ] && rm -rf "$drive"
