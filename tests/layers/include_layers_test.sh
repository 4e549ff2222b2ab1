#!/usr/bin/env bash
# Every #include under src/ must point at the file's own folder or at a layer
# below it, and the system libraries of a backend stay inside that backend.
# Each folder is also a namespace, so that a name says its layer.
# Usage: include_layers_test.sh SRC_DIR
set -euo pipefail
src=$(cd "$1" && pwd)

# The layers each folder may include, besides itself.
allowed_for() {
  # The host's headers, by concern: the process and its signals, the files
  # and descriptors.
  local host="platform/host/process platform/host/files"
  # The settings decided at start, which everything above them is handed.
  local app="app app/settings"
  case $1 in
    shared) echo "shared" ;;
    platform/services) echo "platform/services shared" ;;
    platform/host/process | platform/host/files | platform/pc) echo "$1 platform/services shared" ;;
    # A host system's folder implements the headers of its layer, and may
    # use the same system's host.
    platform/host/*) echo "$1 $host platform/services shared" ;;
    platform/save/*) echo "$1 platform/save platform/host/${1##*/} $host platform/services shared" ;;
    platform/dos/*) echo "$1 platform/dos platform/save platform/fat/${1##*/} platform/fat platform/host/${1##*/} $host platform/services shared" ;;
    platform/save) echo "platform/save $host platform/services shared" ;;
    platform/fat) echo "platform/fat platform/services shared" ;;
    platform/fat/*) echo "$1 platform/fat platform/host/${1##*/} $host platform/services shared" ;;
    platform/dos) echo "platform/dos platform/save platform/fat $host platform/services shared" ;;
    store | display) echo "$1 platform/services shared" ;;
    dialogue) echo "dialogue store display platform/services shared" ;;
    # The application runs the dialogue; the backends below it never do.
    app/settings) echo "$1 store platform/dos platform/save $host platform/pc platform/services shared" ;;
    app) echo "$app dialogue store display platform/dos platform/save $host platform/pc platform/services shared" ;;
    # The terminal's own folders, bottom-up: the device, then the keys and the
    # pictures that need it; the screen, keyboard and console at its root.
    backends/terminal/device | backends/terminal/cells) echo "$1 $app platform/dos platform/save $host platform/pc platform/services shared" ;;
    backends/terminal/keys | backends/terminal/pixels) echo "$1 backends/terminal/device $app platform/dos platform/save $host platform/pc platform/services shared" ;;
    # The Windows console: the cells of every host, the Windows host's own waits.
    backends/terminal/windows) echo "$1 backends/terminal/cells $app platform/dos platform/save platform/host/windows $host platform/pc platform/services shared" ;;
    backends/terminal) echo "$1 backends/terminal/device backends/terminal/keys backends/terminal/cells backends/terminal/pixels $app platform/dos platform/save $host platform/pc platform/services shared" ;;
    # The window's root, the SDL window, asks through the desktop's dialogs.
    backends/window) echo "$1 backends/window/desktop $app platform/dos platform/save $host platform/pc platform/services shared" ;;
    backends/*) echo "$1 $app platform/dos platform/save $host platform/pc platform/services shared" ;;
    backends) echo "backends backends/headless backends/terminal backends/terminal/windows backends/window backends/window/desktop $app platform/dos platform/save $host platform/pc platform/services shared" ;;
    # backends/browser, like every backend, falls under backends/* above.
    .) echo "*" ;;
    *) echo "" ;;
  esac
}

# System headers that belong to one folder only.
owner_of_system_header() {
  case $1 in
    SDL* | X11/* | dbus/*) echo "backends/window" ;;
    termkey.h | zlib.h | sixel.h) echo "backends/terminal" ;;
    png.h) echo "backends/headless" ;;
    emscripten.h | emscripten/*) echo "backends/browser" ;;
    *) echo "" ;;
  esac
}

# The namespace a file's code is in: its folder's, with the slashes as ::.
# A host system's implementations (platform/host/linux, platform/save/windows
# ...) are in the namespace of the headers they implement: for the host,
# that of the concern whose folder holds the header of the same name.
# A backend's entry point (NAME_backend) is in noctivor::backends, beside the
# registry that calls it.
namespace_for() {
  local folder=$1 name=$2
  case $folder in
    .) echo "" ;;
    shared) echo "noctivor" ;;
    platform/host/process | platform/host/files) echo "noctivor::${folder//\//::}" ;;
    platform/host/*)
      local header
      for header in "$src"/platform/host/process/"${name%.*}".h "$src"/platform/host/files/"${name%.*}".h; do
        if [ -f "$header" ]; then
          header=${header#"$src"/}
          header=${header%/*}
          echo "noctivor::${header//\//::}"
          return
        fi
      done
      echo "noctivor::platform::host"
      ;;
    platform/save/* | platform/fat/* | platform/dos/*) echo "noctivor::${folder%/*}" | sed 's|/|::|g' ;;
    backends/*)
      case $name in
        "${folder#backends/}"_backend.*) echo "noctivor::backends" ;;
        *) echo "noctivor::${folder//\//::}" ;;
      esac
      ;;
    *) echo "noctivor::${folder//\//::}" ;;
  esac
}

faults=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  folder=$(dirname "$rel")
  allowed=$(allowed_for "$folder")
  if [ -z "$allowed" ]; then
    echo "$rel: folder '$folder' has no place in the layers; add it to this test" >&2
    faults=$((faults + 1))
    continue
  fi
  expected=$(namespace_for "$folder" "$(basename "$rel")")
  if [ -n "$expected" ]; then
    while IFS= read -r opened; do
      [ "$opened" = "$expected" ] && continue
      # Another layer's namespace may be opened only to declare a class ahead.
      if sed -n "/^namespace $opened {/,/^}/p" "$file" |
        grep -qv '^namespace \|^}\|^\(class\|struct\) [A-Za-z_]*;$\|^$'; then
        echo "$rel opens namespace $opened: the code of '$folder' is in $expected" >&2
        faults=$((faults + 1))
      fi
    done < <(sed -n 's/^namespace \(noctivor[A-Za-z_:]*\) {.*/\1/p' "$file")
  fi
  while IFS= read -r target; do
    [ "$allowed" = "*" ] && break
    target_folder=$(dirname "$target")
    ok=0
    for layer in $allowed; do [ "$target_folder" = "$layer" ] && ok=1; done
    if [ $ok -eq 0 ]; then
      echo "$rel includes \"$target\": '$folder' may include only: $allowed" >&2
      faults=$((faults + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  while IFS= read -r header; do
    owner=$(owner_of_system_header "$header")
    if [ -n "$owner" ] && [ "$folder" != "$owner" ] && [ "${folder#"$owner"/}" = "$folder" ]; then
      echo "$rel includes <$header>, which only $owner may use" >&2
      faults=$((faults + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp' -o -name '*.cpp.in' | sort)

if [ $faults -ne 0 ]; then
  echo "$faults include(s) or namespace(s) cross the layers" >&2
  exit 1
fi
echo "includes and namespaces keep to the layers"
