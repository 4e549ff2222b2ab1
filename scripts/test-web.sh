#!/usr/bin/env bash
# Builds the web page and the native program, and runs the page's whole-run
# tests in Debian's Chromium driven by playwright-core (installed with npm into
# build/browser-test, pinned in tests/runs/browser/package.json). The native
# program is the release preset's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test
"$root/scripts/setup.sh" web

site=$("$root/scripts/build-web.sh" | tail -n 1)
# shellcheck source=scripts/lib/build.sh
source "$root/scripts/lib/build.sh"
build_preset release >/dev/null

# shellcheck source=scripts/lib/playwright.sh
source "$root/scripts/lib/playwright.sh"
modules=$(install_playwright | tail -n 1)

export NOCTIVOR_SITE=$site
export NOCTIVOR_NATIVE=$root/build/release/src/noctivor
export NOCTIVOR_BROWSER_TEST_MODULES=$modules
# One test file at a time: each starts one Chromium.
exec node --test --test-concurrency=1 "$root"/tests/runs/browser/*_test.mjs
