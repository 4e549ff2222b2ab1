# shellcheck shell=bash
# Sourced by the page's test, benchmark and pictures. Expects `root` to be the repository.
# install_playwright: installs playwright-core and axe-core, pinned in
# tests/runs/browser/package.json, with npm into build/browser-test where
# missing or outdated; prints that directory.
: "${root:?the sourcing script sets root to the repository}"
install_playwright() {
  local modules=$root/build/browser-test
  mkdir -p "$modules"
  if ! cmp -s "$root/tests/runs/browser/package.json" "$modules/package.json" ||
    [ ! -d "$modules/node_modules/playwright-core" ] || [ ! -d "$modules/node_modules/axe-core" ]; then
    cp "$root/tests/runs/browser/package.json" "$modules/package.json"
    (cd "$modules" && npm install --no-audit --no-fund --no-package-lock --loglevel=error >&2)
  fi
  echo "$modules"
}
