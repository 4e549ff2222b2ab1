#!/usr/bin/env bash
# Every #include under src/ must point at the file's own folder or at a layer
# below it, and the system libraries of a backend stay inside that backend.
# Usage: include_layers_test.sh SRC_DIR
set -euo pipefail
src=$(cd "$1" && pwd)

# The layers each folder may include, besides itself.
allowed_for() {
  case $1 in
    shared) echo "shared" ;;
    services) echo "services shared" ;;
    host | pc | store | display) echo "$1 services shared" ;;
    dos) echo "dos host services shared" ;;
    dialogue) echo "dialogue store display services shared" ;;
    platform) echo "platform dos host pc services shared" ;;
    backends/*) echo "$1 platform dos host pc services shared" ;;
    backends) echo "backends backends/headless backends/terminal backends/window platform dos host pc services shared" ;;
    # backends/browser, like every backend, falls under backends/* above.
    .) echo "*" ;;
    *) echo "" ;;
  esac
}

# System headers that belong to one folder only.
owner_of_system_header() {
  case $1 in
    SDL*) echo "backends/window" ;;
    termkey.h) echo "backends/terminal" ;;
    png.h) echo "backends/headless" ;;
    emscripten.h | emscripten/*) echo "backends/browser" ;;
    *) echo "" ;;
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
    if [ -n "$owner" ] && [ "$folder" != "$owner" ]; then
      echo "$rel includes <$header>, which only $owner may use" >&2
      faults=$((faults + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp' -o -name '*.cpp.in' | sort)

if [ $faults -ne 0 ]; then
  echo "$faults include(s) cross the layers" >&2
  exit 1
fi
echo "includes keep to the layers"
