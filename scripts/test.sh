#!/usr/bin/env bash
# Installs what is missing, builds noctivor twice (plain, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test

jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

"$root/scripts/build.sh" "$root/build/release" -DNOCTIVOR_TESTS=ON
(cd "$root/build/release" && ctest --output-on-failure -j "$jobs")

"$root/scripts/build.sh" "$root/build/sanitize" -DNOCTIVOR_TESTS=ON -DNOCTIVOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd "$root/build/sanitize" && ctest --output-on-failure -j "$jobs")
