#!/usr/bin/env bash
# Builds the web page with Emscripten from the same sources as the program and
# prints, as its last line, the self-contained directory to serve or publish
# (index.html, the stylesheet, the scripts and the WebAssembly).
# The web preset: build/web, Debian's Emscripten toolchain, NODE_PATH for its
# JavaScript tools.
# Usage: scripts/build-web.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" web
# shellcheck source=scripts/lib/build.sh
source "$root/scripts/lib/build.sh"
build_preset web >&2
echo "$root/build/web/site"
