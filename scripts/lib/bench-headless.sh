# shellcheck shell=bash
# Sourced by scripts/bench.sh: the benchmark of whole headless runs (not a test):
#   a whole password change (the current password typed, a new one, the save)
#   from start to exit, against a C++ hello world and `passwd --help`, as
#   medians of interleaved runs, with the peak resident memory of each; the
#   drive on memory (tmpfs), and on the disk, where the save's two flushes
#   (the file, then its folder) wait for the device;
#   the cost of one screenshot (the same run with and without
#   NOCTIVOR_SCREENSHOTS, the difference over the number taken);
#   at a prompt with no key coming: wakeups a second, the shared objects
#   mapped, and whether any window library is among them.
# Usage: scripts/bench.sh headless [RUNS]   (default 300 runs of each)
# NOCTIVOR_BINARY=path measures that binary instead of building one.
: "${root:?the sourcing script sets root to the repository}"
runs=${1:-300}
"$root/scripts/setup.sh" build

# shellcheck source=scripts/lib/bench-common.sh
source "$root/scripts/lib/bench-common.sh"

work=$(mktemp -d "$root/build/bench-headless.XXXXXX")  # on the disk the build is on
memory=$(mktemp -d "${TMPDIR_ON_MEMORY:-/dev/shm}/noctivor-bench.XXXXXX")
held_pid=""
cleanup() {
  [ -n "$held_pid" ] && kill "$held_pid" 2>/dev/null
  rm -rf "$work" "$memory"
}
trap cleanup EXIT

# The demo file's password is DUSK; the change sets it to DUSK again, so every
# run finds the file as the one before left it.
printf 'duskdusk\r' >"$work/keys"
mkdir -p "$work/drive" "$memory/drive" "$memory/shots"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/drive/"
cp "$root/data/demo/DUSKVEIL.CFG" "$memory/drive/"
export NOCTIVOR_DISPLAY=headless
NOCTIVOR_DRIVE_C="$memory/drive" "$binary" <"$work/keys" >/dev/null 2>&1 || {
  echo "noctivor: the headless change does not end with status 0" >&2
  exit 1
}
passwd=$(command -v passwd)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.2f", k / 1024 }'; }

echo "noctivor headless benchmark: $runs interleaved runs each, $binary"
{ read -r own_ms own_kib; read -r hello_ms hello_kib; read -r passwd_ms passwd_kib; read -r libs_ms libs_kib; } < <(
  "$tools/run_timer" "$runs" "$work/keys" NOCTIVOR_DRIVE_C="$memory/drive" "$binary" -- "$tools/hello" \
    -- "$passwd" --help -- "$tools/hello-libraries")
{ read -r disk_ms _; read -r disk_hello_ms _; } < <(
  "$tools/run_timer" "$((runs / 3))" "$work/keys" NOCTIVOR_DRIVE_C="$work/drive" "$binary" -- "$tools/hello")
{ read -r plain_ms _; read -r shots_ms _; } < <(
  "$tools/run_timer" "$runs" "$work/keys" NOCTIVOR_DRIVE_C="$memory/drive" "$binary" \
    -- NOCTIVOR_DRIVE_C="$memory/drive" NOCTIVOR_SCREENSHOTS="$memory/shots" "$binary")
shots=$(find "$memory/shots" -name '*.png' | wc -l)
shot_bytes=$(du -cb "$memory/shots"/*.png | tail -1 | cut -f1)

# A run held at its first prompt: standard input open, no key coming.
mkfifo "$work/held"
NOCTIVOR_DRIVE_C="$memory/drive" "$binary" <"$work/held" >/dev/null 2>&1 &
held_pid=$!
exec 7>"$work/held"
sleep 1
switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$held_pid/status"; }
before=$(switches)
sleep 5
after=$(switches)
objects=$(awk '$6 ~ /\.so/ { print $6 }' "/proc/$held_pid/maps" | sort -u)
window_libraries=$(echo "$objects" | grep -E 'SDL|X11|xcb|wayland|pulse|asound|sndfile|noctivor-window' |
  xargs -r -n1 basename | tr '\n' ' ' || true)
kill "$held_pid"; wait "$held_pid" 2>/dev/null || true
held_pid=""
exec 7>&-

printf '%-44s %9s %9s %9s\n' "" noctivor "hello" ratio
printf '%-44s %9.2f %9.2f %9s\n' "whole change, drive on memory, ms" "$own_ms" "$hello_ms" "$(ratio "$own_ms" "$hello_ms")x"
printf '%-44s %9s %9.2f %9s\n' "passwd --help, ms" "" "$passwd_ms" "$(ratio "$own_ms" "$passwd_ms")x"
printf '%-44s %9s %9.2f %9s\n' "hello world with libpng and libtermkey, ms" "" "$libs_ms" "$(ratio "$own_ms" "$libs_ms")x"
printf '%-44s %9.2f %9.2f %9s\n' "whole change, drive on disk (2 fsyncs), ms" "$disk_ms" "$disk_hello_ms" \
  "$(ratio "$disk_ms" "$disk_hello_ms")x"
printf '%-44s %9s %9s %9s\n' "peak memory (ru_maxrss), MiB" "$(mib "$own_kib")" "$(mib "$hello_kib")" \
  "$(ratio "$own_kib" "$hello_kib")x"
printf '%-44s %9s\n' "passwd --help peak memory, MiB" "$(mib "$passwd_kib")"
printf '%-44s %9s\n' "hello world with the libraries, peak, MiB" "$(mib "$libs_kib")"
printf 'screenshots: %d a run, %.3f ms each, %d bytes each\n' "$shots" \
  "$(awk -v a="$shots_ms" -v b="$plain_ms" -v n="$shots" 'BEGIN { print (a - b) / n }')" $((shot_bytes / shots))
printf 'at the prompt with no key: %s wakeups a second; %d shared objects mapped: %s\n' \
  "$(awk -v d=$((after - before)) 'BEGIN { printf "%.1f", d / 5 }')" "$(echo "$objects" | wc -l)" \
  "$(echo "$objects" | xargs -n1 basename | tr '\n' ' ')"
echo "window libraries mapped: ${window_libraries:-none}"
echo "goals: whole change <= 3x hello world, peak memory <= 4 MiB, screenshot <= 0.3 ms, <= 1 wakeup a second"
