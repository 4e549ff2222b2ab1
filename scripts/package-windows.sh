#!/usr/bin/env bash
# Builds the Windows installer (NSIS, 64-bit) around the noctivor.exe of
# scripts/build-windows.sh, then checks it under Wine: it installs silently
# under Program Files, the installed program changes a password, and the
# uninstaller removes it silently. Installs what is missing first. Prints the
# installer's path last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" windows
"$root/scripts/setup.sh" windows-package
folder=$(bash "$root/scripts/build-windows.sh" | tail -n 1)
version=$(sed -n 's/^project(noctivor VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
mkdir -p "$root/build/windows-package"
installer="$root/build/windows-package/noctivor-$version-setup.exe"
makensis -V2 -DPROGRAM="$folder/noctivor.exe" -DSOURCE="$root" -DVERSION="$version" -DOUTFILE="$installer" \
  "$root/windows/noctivor.nsi" >&2

work=$(mktemp -d)
# shellcheck source=scripts/lib/wine.sh
source "$root/scripts/lib/wine.sh"
cleanup() {
  stop_wine
  rm -rf "$work"
}
trap cleanup EXIT
start_wine
installed="$WINEPREFIX/drive_c/Program Files/noctivor"
fail() {
  echo "package-windows: $*" >&2
  exit 1
}
wine "$installer" /S >"$work/install.log" 2>&1 || fail "the silent install failed ($(cat "$work/install.log"))"
for file in noctivor.exe LICENSE.txt README.md uninstall.exe; do
  [ -f "$installed/$file" ] || fail "the install left no $file under Program Files"
done
# The installed program makes a first password file and changes it.
mkdir -p "$work/c"
printf 'DUSK\r' | wine 'C:\Program Files\noctivor\noctivor.exe' --display=headless --create "Z:$work/c" \
  >"$work/run.log" 2>&1 || fail "the installed program made no first file ($(cat "$work/run.log"))"
printf 'DUSKnew1\r' | wine 'C:\Program Files\noctivor\noctivor.exe' --display=headless -C "Z:$work/c" \
  >"$work/run.log" 2>&1 || fail "the installed program changed no password ($(cat "$work/run.log"))"
# The old password is five wrong keys now (status 2).
set +e
printf 'DUSKX' | wine 'C:\Program Files\noctivor\noctivor.exe' --display=headless -C "Z:$work/c" >"$work/run.log" 2>&1
status=$?
set -e
[ "$status" = 2 ] || fail "the old password still opens the changed file (status $status)"
# NSIS's uninstaller starts a copy of itself and returns at once.
wine "$installed/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the silent uninstall failed"
for _ in $(seq 200); do
  [ -e "$installed" ] || break
  sleep 0.1
done
[ -e "$installed" ] && fail "the uninstaller left $(ls -A "$installed" | tr '\n' ' ')under Program Files"
echo "package-windows: installed silently under Wine, the installed program changed a password, uninstalled silently" >&2
echo "$installer"
