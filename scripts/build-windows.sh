#!/usr/bin/env bash
# Builds noctivor.exe for 64-bit Windows with Debian's MinGW-w64 (the
# windows preset), first building the libraries it links that Debian has no
# MinGW package of (libpng, from Debian's source package). Installs what is
# missing first. Prints as its last line the folder that holds noctivor.exe
# and every DLL it needs that Windows does not ship (none: the runtime,
# libpng and zlib are linked in).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" windows
# shellcheck source=scripts/lib/build.sh
source "$root/scripts/lib/build.sh"
# shellcheck source=scripts/lib/windows-deps.sh
source "$root/scripts/lib/windows-deps.sh"
windows_deps_build >&2
build_preset windows >&2
program="$root/build/windows/src/noctivor.exe"
# Only system DLLs may be imported: a missing DLL is a silent exit on Windows.
imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p')
for dll in $imports; do
  case ${dll,,} in
    kernel32.dll | user32.dll | advapi32.dll | msvcrt.dll | shell32.dll | ole32.dll | gdi32.dll) ;;
    # SDL2 and the file dialog of the window.
    comdlg32.dll | imm32.dll | oleaut32.dll | version.dll | winmm.dll | setupapi.dll) ;;
    *) echo "build-windows: noctivor.exe imports $dll, which Windows does not ship" >&2; exit 1 ;;
  esac
done
dirname "$program"
