#!/usr/bin/env bash
# Builds the Windows installer (NSIS, 64-bit) around the noctivor.exe of
# scripts/build-windows.sh, then checks it under Wine
# (tests/runs/windows/installer_test.sh): it installs silently, with its Start
# menu entry and "Open with noctivor" for .cfg files, the installed program
# changes a password, and the uninstaller takes all of it away silently.
# Installs what is missing first. Prints the installer's path last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" windows
"$root/scripts/setup.sh" windows-package
folder=$(bash "$root/scripts/build-windows.sh" | tail -n 1)
version=$(sed -n 's/^project(noctivor VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
mkdir -p "$root/build/windows-package"
installer="$root/build/windows-package/noctivor-$version-setup.exe"
# The program's icon for Windows, from the same pictures as the Linux icons;
# the largest kept as PNG, as Windows reads it.
icons="$root/data/icons/hicolor"
icon="$root/build/windows-package/noctivor.ico"
icotool -c -o "$icon" "$icons/16x16/apps/noctivor.png" "$icons/32x32/apps/noctivor.png" \
  "$icons/48x48/apps/noctivor.png" -r "$icons/256x256/apps/noctivor.png"
makensis -V2 -DPROGRAM="$folder/noctivor.exe" -DICON="$icon" -DSOURCE="$root" -DVERSION="$version" \
  -DOUTFILE="$installer" "$root/windows/noctivor.nsi" >&2

bash "$root/tests/runs/windows/installer_test.sh" "$installer" >&2
echo "$installer"
