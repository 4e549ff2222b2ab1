#!/usr/bin/env bash
# Builds the Debian package from the project's debian/ directory with the
# standard tools (dpkg-buildpackage, debhelper), in a copy of the tree so that
# the repository stays clean, and checks them with lintian (no error, no
# warning). Two packages: noctivor, and noctivor-window with the window module
# and SDL behind it. The .debs go to build/package/ (or $NOCTIVOR_PACKAGE_DIR);
# their paths are the last two lines printed, the program's last.
# Usage: scripts/package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" package >&2

# One version: CMake's project version, which the package must carry too.
version=$(sed -n 's/^project(noctivor VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
packaged=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
if [ "$packaged" != "$version" ]; then
  echo "package: debian/changelog says $packaged, CMakeLists.txt says $version" >&2
  exit 1
fi

out=${NOCTIVOR_PACKAGE_DIR:-$root/build/package}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sources alone: no build trees, demo drive or version control.
tree="$work/noctivor-$version"
mkdir -p "$tree"
tar -C "$root" --exclude=./build --exclude=./demo --exclude=./.git -cf - . | tar -C "$tree" -xf -

(cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" dpkg-buildpackage -b -us -uc) >"$work/build.log" 2>&1 || {
  tail -n 60 "$work/build.log" >&2
  echo "package: dpkg-buildpackage failed" >&2
  exit 1
}
arch=$(dpkg --print-architecture)
debs=()
for package in noctivor-window noctivor; do
  cp "$work/${package}_${version}_${arch}.deb" "$out/"
  debs+=("$out/${package}_${version}_${arch}.deb")
done

lintian --info --fail-on error,warning "${debs[@]}" >&2 || {
  echo "package: lintian found errors or warnings" >&2
  exit 1
}
printf '%s\n' "${debs[@]}"
