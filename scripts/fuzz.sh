#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan + UBSan) and runs one of them,
# or each in turn, for as long as asked. New inputs go to a working corpus in
# the build tree, started from the seeds committed in fuzz/corpus/TARGET.
# Usage: scripts/fuzz.sh TARGET|all SECONDS [libFuzzer options...]
#   TARGET: password_file_reader, save_round_trip or fat_image_reader
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh TARGET|all SECONDS [options...]}
seconds=${2:?usage: scripts/fuzz.sh TARGET|all SECONDS [options...]}
shift 2
"$root/scripts/setup.sh" fuzz

# At most 8 jobs unless told otherwise: clang with the sanitizers takes much memory.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
# shellcheck source=scripts/lib/build.sh
source "$root/scripts/lib/build.sh"

build="$root/build/fuzz"
targets=(password_file_reader save_round_trip fat_image_reader)
[ "$target" = all ] || targets=("$target")
for name in "${targets[@]}"; do
  build_preset fuzz --target "fuzz_$name" >/dev/null
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "noctivor: fuzzing $name for ${seconds}s" >&2
  (cd "$build" && "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 "$@" \
    "$corpus" "$root/fuzz/corpus/$name")
done
