#!/usr/bin/env bash
# Installs the Debian packages noctivor needs to build and test, where missing.
# Usage: scripts/setup.sh [build|test|fuzz]
set -euo pipefail

build_packages=(g++ cmake make pkg-config libpng-dev libsdl2-dev libtermkey-dev libgtest-dev libgmock-dev)
test_packages=(xvfb xdotool x11-apps imagemagick tmux strace)
fuzz_packages=(clang-14 libclang-rt-14-dev)

wanted=("${build_packages[@]}")
case "${1:-build}" in
  test) wanted+=("${test_packages[@]}") ;;
  fuzz) wanted+=("${fuzz_packages[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "noctivor: installing ${missing[*]}" >&2
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
