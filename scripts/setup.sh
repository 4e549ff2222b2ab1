#!/usr/bin/env bash
# Installs the Debian packages noctivor needs to build and test, where missing.
# Usage: scripts/setup.sh [build|test|package|web|fuzz|bench|budgets|style|windows|windows-package]
#   budgets: the build's and what scripts/budgets.sh counts with (valgrind,
#   the fixed clock of faketime).
#   style: clang-format-14 and shellcheck, which scripts/check-style.sh runs.
#   bench: the peers the terminal benchmark compares with (chafa, libsixel)
#   and the fixed clock it runs them under (faketime).
#   web: what the web page needs to build (Emscripten, terser) and to be tested in a
#   real browser (Chromium, faketime for the native program's frozen clock).
#   windows: the MinGW-w64 cross compiler and zlib for it, dpkg-dev to unpack
#   Debian's sources of libpng and SDL2 for it, GoogleTest's sources, Wine to run the
#   result and its tests, and faketime to run it and the Linux program (to
#   compare with; its packages are build's) on one clock, tmux for the panes
#   that hold Wine's console, dosfstools, fdisk (sfdisk) and mtools for the
#   disk images it changes, strace to hold a run in its save; Xvfb, xdotool, ImageMagick, setxkbmap and
#   xwininfo for its window (Wine's prefix is booted with a display).
#   windows-package: NSIS, for the installer,
#   icoutils for its icon, and Xvfb to check it on (Wine tells Explorer of
#   its file types).
set -euo pipefail

build_packages=(g++ cmake make pkg-config libpng-dev libsdl2-dev libx11-dev libdbus-1-dev libtermkey-dev libunibilium-dev zlib1g-dev
  libgtest-dev libgmock-dev)
# fusefat and dosfstools: a real FAT disk to save on; fdisk (sfdisk), mtools
# and dosbox: disk images made, filled and read back by DOS; acl and attr: the
# extended attributes a save must keep; xterm and kitty: terminals that draw
# sixel and the kitty graphics protocol, on a fixed clock (faketime); openbox,
# setxkbmap, xprop and xwininfo: the window under a window manager, on German
# and French keyboards; zenity: the file chooser a window run asks with; sshfs
# (to an sshd of the test's own), ntfs-3g and exfat-fuse: file systems that
# show one owner for every file; the other terminals Debian ships, each run by
# tests/runs/terminal_others_xvfb_test.sh (foot on cage, a headless Wayland
# compositor that wants Xwayland, shot by grim; gnome-terminal's server on a
# session bus of its own, with dbus-daemon).
test_packages=(xvfb xfonts-base xdotool x11-apps x11-utils x11-xkb-utils openbox zenity dbus-daemon imagemagick tmux man-db
  desktop-file-utils shared-mime-info libglib2.0-bin strace fusefat dosfstools fdisk mtools dosbox acl attr xterm kitty
  faketime sshfs openssh-server openssh-client ntfs-3g exfat-fuse exfatprogs mlterm konsole foot cage grim xwayland
  rxvt-unicode stterm gnome-terminal xfce4-terminal screen)
fuzz_packages=(clang-14 libclang-rt-14-dev)
bench_packages=(chafa faketime libsixel-dev)
budgets_packages=(valgrind faketime)
style_packages=(clang-format-14 shellcheck git)
package_packages=(build-essential debhelper dpkg-dev fakeroot lintian man-db desktop-file-utils)

web_packages=(cmake make emscripten terser chromium faketime)
windows_package_packages=(nsis icoutils xvfb)
windows_packages=(cmake make pkg-config dpkg-dev g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 faketime
  libgtest-dev tmux dosfstools fdisk mtools strace xvfb xdotool imagemagick x11-xkb-utils x11-utils)

case ${1:-build} in
  build) wanted=("${build_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  package) wanted=("${build_packages[@]}" "${package_packages[@]}") ;;
  fuzz) wanted=("${build_packages[@]}" "${fuzz_packages[@]}") ;;
  bench) wanted=("${bench_packages[@]}") ;;
  budgets) wanted=("${build_packages[@]}" "${budgets_packages[@]}") ;;
  style) wanted=("${style_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  windows-package) wanted=("${windows_package_packages[@]}") ;;
  web)
    wanted=("${web_packages[@]}")
    # npm comes with some builds of Node.js; Debian packs it apart.
    command -v npm >/dev/null || wanted+=(npm)
    ;;
  *) echo "usage: scripts/setup.sh [build|test|package|web|fuzz|bench|budgets|style|windows|windows-package]" >&2; exit 2 ;;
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
