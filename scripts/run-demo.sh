#!/usr/bin/env bash
# Builds noctivor and runs it on a demo drive C: holding a fresh copy of a
# password file whose password is DUSK. Run it again to start over.
# In a desktop session it opens a window; in a terminal (over SSH too) it draws
# there. NOCTIVOR_DISPLAY=window|terminal|headless chooses one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" build
# shellcheck source=scripts/lib/build.sh
source "$root/scripts/lib/build.sh"
build_preset demo >/dev/null

drive="$root/demo/drive-c"
mkdir -p "$drive"
rm -f "$drive"/*
cp "$root/data/demo/DUSKVEIL.CFG" "$drive/DUSKVEIL.CFG"
chmod 600 "$drive/DUSKVEIL.CFG"

# In a window or a terminal noctivor itself says how the run ended.
exec "$root/build/demo/src/noctivor" -C "$drive"
