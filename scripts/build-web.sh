#!/usr/bin/env bash
# Builds the web page with Emscripten from the same sources as the program and
# prints, as its last line, the self-contained directory to serve or publish
# (index.html, the stylesheet, the scripts and the WebAssembly).
# Usage: scripts/build-web.sh [BUILD_DIR]   (default build/web)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/web}
"$root/scripts/setup.sh" web
# Debian's Emscripten finds its JavaScript tools through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j "$(nproc)" >&2
echo "$dir/site"
