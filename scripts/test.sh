#!/usr/bin/env bash
# Installs what is missing, builds noctivor twice (the presets release, and
# sanitize: AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test
# in both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test
# shellcheck source=scripts/lib/build.sh
source "$root/scripts/lib/build.sh"

# The sanitize test preset sets ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS.
for preset in release sanitize; do
  build_preset "$preset"
  test_preset "$preset"
done
