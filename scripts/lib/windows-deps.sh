# shellcheck shell=bash
# Sourced by the Windows scripts: the libraries noctivor.exe links that Debian
# has no MinGW package of, built for Windows from Debian's own source
# packages. Expects `root`. The sources come through apt with a state of
# this tree's own (the machine's sources, as deb-src), so the machine's apt
# setup is left as it is. Sets NOCTIVOR_WINDOWS_DEPS, the prefix they are
# installed in.
root=${root:?the sourcing script sets root}
export NOCTIVOR_WINDOWS_DEPS="$root/build/windows-deps/prefix"
windows_deps_work="$root/build/windows-deps"

# The machine's Debian sources, as source lines, in a private apt state.
windows_deps_apt() {
  local state="$windows_deps_work/apt"
  if [ ! -d "$state/lists" ]; then
    mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/sources"
    local found=0 file
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -e "$file" ] || continue
      grep -q '^Types:.*\bdeb\b' "$file" || continue
      sed -E 's/^Types:.*/Types: deb-src/' "$file" >"$state/sources/$(basename "$file")"
      found=1
    done
    if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$state/sources/from-sources-list.list"
      found=1
    fi
    [ "$found" -eq 1 ] || { echo "windows-deps: the machine names no Debian sources" >&2; return 1; }
  fi
  apt-get -qq -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$state/sources" \
    -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache" "$@"
}

# windows_deps_source PACKAGE: unpacks Debian's source of PACKAGE under the
# work folder, once; prints its folder.
windows_deps_source() {
  local package=$1 folder="$windows_deps_work/src/$1"
  if [ ! -f "$folder/.unpacked" ]; then
    rm -rf "$folder"
    mkdir -p "$folder"
    [ -f "$windows_deps_work/apt/.updated" ] || { windows_deps_apt update && touch "$windows_deps_work/apt/.updated"; }
    (cd "$folder" && windows_deps_apt source "$package" >/dev/null 2>&1) ||
      { echo "windows-deps: apt-get source $package failed" >&2; return 1; }
    touch "$folder/.unpacked"
  fi
  find "$folder" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# libpng, static, against Debian's MinGW zlib; SDL2, static, with only what
# the window uses (video, events, timers, threads): no sound, joysticks,
# sensors or GPU renderers, so no DLL beyond Windows' own is asked for.
windows_deps_build() {
  windows_deps_build_png
  windows_deps_build_sdl2
}

windows_deps_build_png() {
  [ -f "$NOCTIVOR_WINDOWS_DEPS/lib/libpng16.a" ] && return 0
  local source
  source=$(windows_deps_source libpng1.6)
  cmake -S "$source" -B "$windows_deps_work/build/libpng" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$NOCTIVOR_WINDOWS_DEPS" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON >/dev/null
  cmake --build "$windows_deps_work/build/libpng" --target install >/dev/null
}

windows_deps_build_sdl2() {
  [ -f "$NOCTIVOR_WINDOWS_DEPS/lib/libSDL2.a" ] && return 0
  local source
  source=$(windows_deps_source libsdl2)
  cmake -S "$source" -B "$windows_deps_work/build/sdl2" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$NOCTIVOR_WINDOWS_DEPS" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON -DSDL_CCACHE=OFF \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
    -DSDL_RENDER=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_DIRECTX=OFF -DSDL_XINPUT=OFF \
    -DSDL_WASAPI=OFF -DSDL_RENDER_D3D=OFF >/dev/null
  cmake --build "$windows_deps_work/build/sdl2" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-6}" --target install >/dev/null
}
