#!/usr/bin/env bash
# The Windows installer under Wine, on a virtual X server (Explorer is told of
# the new file types, which without a desktop waits 10 s for an answer). For
# each state the .cfg file type can be in beforehand (taken by another
# program, or unknown), into Program Files and into a folder given with /D: a
# silent install puts the files in the folder, the Start menu entry and the
# registry entries in place, all naming that folder, with the program's icon,
# and leaves .cfg's own program its default; the installed program makes a first password file
# and "Open with noctivor" (the command the registry gives, on a file in a
# folder with a space in its name) changes it; the silent uninstaller, which
# returns at once and finishes later, takes away every file and entry it made
# and nothing of the other program's, nor the password file in the default
# drive C: (%LOCALAPPDATA%\noctivor), which is the user's.
# Usage: bash installer_test.sh INSTALLER   (exit 0 when all passed)
set -euo pipefail
installer=$1
root=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d)
# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
# shellcheck source=scripts/lib/wine.sh
source "$root/scripts/lib/wine.sh"
xvfb_pid=""
cleanup() {
  stop_wine
  [ -n "$xvfb_pid" ] && stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb 640x480 || { echo "installer test: Xvfb did not start" >&2; exit 1; }
start_wine

shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/noctivor.lnk"
classes='HKLM\Software\Classes'
cfg="$classes\\.cfg"
progid=noctivor.PasswordFile
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\noctivor'
app_path_key='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\noctivor.exe'
failed=0
fail() {
  echo "installer test: FAILED: $*" >&2
  failed=$((failed + 1))
}

# reg_data KEY [NAME]: the data of the value NAME of KEY (its default value
# without NAME, which reg names "(value not set)" when a key has none);
# status 1 when the key or the value is not there.
reg_data() {
  local which=(/ve) data
  [ $# -gt 1 ] && which=(/v "$2")
  wine reg query "$1" "${which[@]}" >"$work/reg.log" 2>&1 || return 1
  data=$(tr -d '\r' <"$work/reg.log" | sed -n 's/^    .*    REG_[A-Z_]*    \{0,1\}//p' | head -n 1)
  [ $# -eq 1 ] && [ "$data" = "(value not set)" ] && return 1
  printf '%s\n' "$data"
}
reg_has() { wine reg query "$@" >"$work/reg.log" 2>&1; }
reg_set() { wine reg add "$@" /f >"$work/reg.log" 2>&1 || { cat "$work/reg.log" >&2; return 1; }; }
reg_delete() { wine reg delete "$@" /f >"$work/reg.log" 2>&1 || true; }

# expect_data WHAT KEY NAME WANTED: the value holds WANTED.
expect_data() {
  local got
  if ! got=$(reg_data "$2" "$3"); then
    fail "$1: no value ${3:-(default)} in $2"
  elif [ "$got" != "$4" ]; then
    fail "$1: ${3:-(default)} of $2 is '$got', not '$4'"
  fi
}

# run_installed KEYS PROGRAM ARGS...: a headless run of the installed
# program; its status in $status.
run_installed() {
  local keys=$1
  shift
  set +e
  printf '%b' "$keys" | NOCTIVOR_DISPLAY=headless wine "$@" >"$work/run.log" 2>&1
  status=$?
  set -e
}

# The default drive C:, %LOCALAPPDATA%\noctivor, as a folder here.
wine cmd /c 'echo %LOCALAPPDATA%' >"$work/local-app-data" 2>/dev/null
winepath -u "$(tr -d '\r\n' <"$work/local-app-data")" >"$work/local-app-data.unix" 2>/dev/null
default_drive="$(cat "$work/local-app-data.unix")/noctivor"
[ -n "$default_drive" ] && [ ! -e "$default_drive/DUSKVEIL.CFG" ] ||
  { echo "installer test: the prefix's default drive C: ($default_drive) is not free" >&2; exit 1; }

# The states .cfg can be in before the install: another program's type, the
# default, with its entry among those that may open it; or no key at all.
# Each with the folder installed into (/D is given for any but the default).
for case in 'taken|C:\Program Files\noctivor' 'unknown|C:\Games\noctivor'; do
  IFS='|' read -r state folder <<<"$case"
  installed="$WINEPREFIX/drive_c/$(tr '\\' / <<<"${folder#C:\\}")"
  exe="$folder\noctivor.exe"
  where=()
  [ "$folder" = 'C:\Program Files\noctivor' ] || where=("/D=$folder")
  reg_delete "$cfg"
  reg_delete "$classes\\Other.Settings"
  if [ "$state" = taken ]; then
    reg_set "$cfg" /ve /d Other.Settings
    reg_set "$cfg\\OpenWithProgids" /v Other.Settings /t REG_SZ /d ""
    reg_set "$classes\\Other.Settings\\shell\\open\\command" /ve /d 'notepad.exe "%1"'
  fi

  if ! wine "$installer" /S "${where[@]}" >"$work/install.log" 2>&1; then
    fail "$state: the silent install failed ($(head -c 300 "$work/install.log"))"
    continue
  fi
  for file in noctivor.exe LICENSE.txt README.md noctivor.ico uninstall.exe; do
    [ -f "$installed/$file" ] || fail "$state: the install left no $file in $folder"
  done
  # The shortcut names the installed program (a .lnk keeps its path in ANSI)
  # and its icon (in UTF-16).
  if [ ! -f "$shortcut" ]; then
    fail "$state: no Start menu entry"
  else
    grep -qaF "$exe" "$shortcut" || fail "$state: the Start menu entry does not start $exe"
    strings -el "$shortcut" | grep -qF "$folder\noctivor.ico" || fail "$state: the Start menu entry has not the program's icon"
  fi
  command="\"$exe\" \"%1\""
  expect_data "$state" "$classes\\$progid\\shell\\open\\command" "" "$command"
  expect_data "$state" "$classes\\Applications\\noctivor.exe\\shell\\open\\command" "" "$command"
  expect_data "$state" "$classes\\Applications\\noctivor.exe" FriendlyAppName noctivor
  reg_has "$classes\\Applications\\noctivor.exe\\SupportedTypes" /v .cfg || fail "$state: .cfg is not among the program's types"
  reg_has "$cfg\\OpenWithProgids" /v "$progid" || fail "$state: $progid is not among the types .cfg may be opened as"
  expect_data "$state" "$app_path_key" "" "$exe"
  expect_data "$state" "$classes\\$progid\\DefaultIcon" "" "$folder\noctivor.ico"
  expect_data "$state" "$uninstall_key" DisplayIcon "$folder\noctivor.ico"
  expect_data "$state" "$uninstall_key" QuietUninstallString "\"$folder\uninstall.exe\" /S"
  if [ "$state" = taken ]; then
    expect_data "$state" "$cfg" "" Other.Settings
    reg_has "$cfg\\OpenWithProgids" /v Other.Settings || fail "$state: the other program was taken off .cfg's list"
  elif default=$(reg_data "$cfg"); then
    fail "$state: the install made .cfg a '$default'"
  fi

  # A first file made by the installed program, then changed as Explorer's
  # "Open with noctivor" would: the registry's command, the file for %1.
  drive="$work/$state/My Games/c"
  mkdir -p "$drive"
  run_installed 'DUSK\r' "$exe" --create "Z:$drive"
  [ "$status" = 0 ] || fail "$state: the installed program made no first file (status $status: $(head -c 300 "$work/run.log"))"
  opened=$(reg_data "$classes\\$progid\\shell\\open\\command") || opened=""
  if [[ $opened =~ ^\"([^\"]+)\"\ \"%1\"$ ]]; then
    run_installed 'DUSKnew1\r' "${BASH_REMATCH[1]}" "Z:${drive//\//\\}\\DUSKVEIL.CFG"
    [ "$status" = 0 ] || fail "$state: \"Open with noctivor\" changed no password (status $status: $(head -c 300 "$work/run.log"))"
    # The old password is five wrong keys now, the new one opens the file.
    run_installed 'DUSKX' "$exe" -C "Z:$drive"
    [ "$status" = 2 ] || fail "$state: the old password still opens the changed file (status $status)"
    run_installed 'NEW1X' "$exe" -C "Z:$drive"
    [ "$status" = 3 ] || fail "$state: the new password does not open the changed file (status $status)"
    # Started without a drive, as from the Start menu: the default one.
    mkdir -p "$default_drive"
    run_installed 'DUSK\r' "$exe" --create
    [ -f "$default_drive/DUSKVEIL.CFG" ] || fail "$state: the installed program made no file in $default_drive"
  else
    fail "$state: the open command '$opened' is not the program and the file, quoted"
  fi

  # NSIS's uninstaller starts a copy of itself and returns at once: the
  # list of programs' entry is the last thing it takes away.
  wine "$installed/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "$state: the silent uninstall failed"
  for _ in $(seq 300); do
    [ ! -e "$installed" ] && ! reg_has "$uninstall_key" && break
    sleep 0.1
  done
  [ -e "$installed" ] && fail "$state: the uninstaller left $(ls -A "$installed" | tr '\n' ' ')in $folder"
  [ -e "$shortcut" ] && fail "$state: the uninstaller left the Start menu entry"
  for key in "$uninstall_key" "$app_path_key" "$classes\\$progid" "$classes\\Applications\\noctivor.exe"; do
    reg_has "$key" && fail "$state: the uninstaller left $key"
  done
  reg_has "$cfg\\OpenWithProgids" /v "$progid" && fail "$state: the uninstaller left $progid among .cfg's types"
  [ -f "$default_drive/DUSKVEIL.CFG" ] || fail "$state: the uninstaller took the password file of $default_drive"
  rm -f "$default_drive/DUSKVEIL.CFG"
  if [ "$state" = taken ]; then
    expect_data "$state, uninstalled" "$cfg" "" Other.Settings
    reg_has "$cfg\\OpenWithProgids" /v Other.Settings || fail "$state: the uninstaller took the other program off .cfg's list"
  else
    reg_has "$cfg" && fail "$state: the uninstaller left an empty $cfg"
  fi
done
reg_delete "$cfg"
reg_delete "$classes\\Other.Settings"

[ "$failed" -eq 0 ] || { echo "installer test: $failed failed" >&2; exit 1; }
echo "installer test: installed and uninstalled silently under Wine with .cfg taken by another program and unknown," \
  "into Program Files and a folder of /D; files, Start menu entry, Open with, registry entries in place and taken away again"
