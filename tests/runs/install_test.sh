#!/usr/bin/env bash
# `cmake --install --strip` into a temporary prefix: every file in its place,
# the installed program runs on its own, the man page renders without a
# warning, the desktop entry validates and names the installed icon, and the
# shared MIME database built from the prefix gives DUSKVEIL.CFG its type.
# Usage: bash install_test.sh /path/to/BUILD/src/noctivor   (exit 77: skipped)
set -uo pipefail
binary=$1
build=$(cd "$(dirname "$binary")/.." && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in man desktop-file-validate update-desktop-database update-mime-database gio; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/setup.sh test)"; exit 77; }
done
[ -f "$build/CMakeCache.txt" ] || { echo "FAIL: $build is not a CMake build tree"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
for file in bin/noctivor share/man/man1/noctivor.1 share/doc/noctivor/README.md share/doc/noctivor/docs/faithfulness.md share/doc/noctivor/docs/pictures/verify.png \
  share/doc/noctivor/LICENSE share/applications/noctivor.desktop share/icons/hicolor/48x48/apps/noctivor.png \
  share/mime/packages/noctivor.xml; do
  [ -f "$prefix/$file" ] || fail "$file was not installed"
done
[ -x "$prefix/bin/noctivor" ] || fail "bin/noctivor is not executable"
# Stripped: no symbol table left, only the dynamic symbols the window module binds to.
LC_ALL=C readelf -S "$prefix/bin/noctivor" | grep -q '\.symtab' && fail "bin/noctivor was installed unstripped"
for module in "$prefix"/lib*/noctivor/noctivor-*.so; do
  [ -f "$module" ] || continue
  LC_ALL=C readelf -S "$module" | grep -q '\.symtab' && fail "${module#"$prefix"/} was installed unstripped"
done
for module in terminal screenshots; do
  compgen -G "$prefix/lib*/noctivor/noctivor-$module.so" >/dev/null || fail "the $module module was not installed under lib*/noctivor/"
done
echo "every file installed under the prefix"

# The installed program, away from the source tree: the version is the project's.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the build tree"
(cd "$work" && "$prefix/bin/noctivor" --version) >"$work/version" || fail "--version failed"
[ "$(head -n 1 "$work/version")" = "noctivor $version" ] || fail "--version says '$(head -n 1 "$work/version")', not 'noctivor $version'"
mkdir "$work/c"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/c/"
status=0
(cd "$work" && printf 'DUSKnew1\r' | env -u NOCTIVOR_PERMUTATION_TEXT "$prefix/bin/noctivor" -C "$work/c" --display=headless) \
  >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "a headless change with the installed program ended with $status: $(cat "$work/out" "$work/err")"
[ ! -s "$work/out" ] && [ ! -s "$work/err" ] || fail "a saved headless run printed something"
cmp -s "$work/c/DUSKVEIL.CFG" "$root/data/demo/DUSKVEIL.CFG" && fail "the password file was not changed"
echo "installed program: noctivor $version, a headless change saved"
# Its modules load from the install's folder: the screenshots are taken, and a
# terminal asked for is refused for want of a terminal, not of its module.
mkdir "$work/shots"
(cd "$work" && printf 'NEW1new2\r' | NOCTIVOR_SCREENSHOTS="$work/shots" "$prefix/bin/noctivor" -C "$work/c" --display=headless) \
  >"$work/out" 2>"$work/err" || fail "a headless change with screenshots failed: $(cat "$work/out" "$work/err")"
[ -s "$work/shots/0001.png" ] && [ ! -s "$work/err" ] || fail "no screenshots from the installed program: $(cat "$work/err")"
(cd "$work" && "$prefix/bin/noctivor" -C "$work/c" --display=terminal </dev/null) >"$work/out" 2>"$work/err" && fail "a terminal run without a terminal succeeded"
grep -q "module" "$work/err" && fail "the installed terminal module did not load: $(cat "$work/err")"
echo "installed modules: the screenshots taken, the terminal's loaded"

# The man page: found where it was installed, rendered without a warning.
[ "$(man -w -M "$prefix/share/man" noctivor)" = "$prefix/share/man/man1/noctivor.1" ] || fail "man -w does not find the page"
MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/noctivor.1" >"$work/man.txt" 2>"$work/man.err" || fail "man failed"
[ ! -s "$work/man.err" ] || fail "the man page renders with warnings: $(cat "$work/man.err")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  grep -qx "$section" "$work/man.txt" || fail "the man page has no $section"
done
# The variables as the installed program lists them (its --help is made from
# the one list in the code), so that this test keeps no list of its own.
mapfile -t variables < <("$prefix/bin/noctivor" --help | sed -n 's/^  \(NOCTIVOR_[A-Z0-9_]*\)=.*/\1/p')
[ "${#variables[@]}" -ge 7 ] || fail "--help lists only ${#variables[@]} variables"
for named in "${variables[@]}" "--drive-c=DIR" "--quiet" "--version" "printf 'OLDnew1\\r'" \
  "--create" "[PATH]" "noctivor ~/dos/c/DUSKVEIL.CFG"; do
  grep -qF -- "$named" "$work/man.txt" || fail "the man page does not name $named"
done
echo "man page found by man -w, renders without warnings, has every section"

# The desktop entry validates, starts the window and names an installed icon.
desktop="$prefix/share/applications/noctivor.desktop"
desktop-file-validate "$desktop" >"$work/desktop.err" 2>&1 || fail "desktop-file-validate: $(cat "$work/desktop.err")"
[ ! -s "$work/desktop.err" ] || fail "desktop-file-validate: $(cat "$work/desktop.err")"
# By the installed program's full path: a prefix such as ~/.local is not on
# PATH before the next login, and an entry naming only noctivor did nothing.
grep -qxF "Exec=$prefix/bin/noctivor --display=window %f" "$desktop" ||
  fail "the desktop entry does not start the installed program on the file opened: $(grep '^Exec=' "$desktop")"
grep -qx 'MimeType=application/x-duskveil-password;' "$desktop" || fail "the desktop entry declares no MIME type"
icon=$(sed -n 's/^Icon=//p' "$desktop")
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
for size in 16x16 32x32 48x48 64x64 128x128 256x256; do
  file="$prefix/share/icons/hicolor/$size/apps/$icon.png"
  [ -f "$file" ] || fail "no $size icon named $icon"
  [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$file is not a PNG"
  [ "$(png_size "$file")" = "$size" ] || fail "$file is $(png_size "$file"), not $size"
done
echo "desktop entry validates, starts the window, icon $icon installed at six sizes"

# Launched as a desktop launches it (gio), with a PATH that does not hold the
# prefix: the installed program runs on the file, as its note says (no
# display server here, so it says that at once and changes nothing). Also
# from a prefix whose path needs the entry's quoting.
odd="$work/my \$prefix"
cmake --install "$build" --prefix "$odd" >"$work/install-odd.log" 2>&1 || fail "cmake --install into '$odd' failed"
desktop-file-validate "$odd/share/applications/noctivor.desktop" || fail "the entry of '$odd' does not validate"
for entry in "$desktop" "$odd/share/applications/noctivor.desktop"; do
  rm -f "$work/launch.err"
  env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8 gio launch "$entry" "$work/c/DUSKVEIL.CFG" \
    >/dev/null 2>"$work/launch.err" || fail "gio cannot launch $entry: $(cat "$work/launch.err")"
  for _ in $(seq 200); do grep -q 'no display could be used' "$work/launch.err" && break; sleep 0.05; done
  grep -q 'no display could be used' "$work/launch.err" || fail "$entry did not start noctivor: $(cat "$work/launch.err")"
done
echo "desktop entry launched by gio without the prefix on PATH, from '$odd' too"

# The password file's type, in any case of its name, from the prefix's own
# MIME database; and noctivor is the application registered for it.
# As the package's triggers do: the MIME database, and the desktop entries' index by type.
update-mime-database "$prefix/share/mime" >"$work/mime.log" 2>&1 || fail "update-mime-database: $(cat "$work/mime.log")"
update-desktop-database "$prefix/share/applications" >"$work/desktop.log" 2>&1 ||
  fail "update-desktop-database: $(cat "$work/desktop.log")"
in_prefix() { env XDG_DATA_HOME="$work/no-user-data" XDG_DATA_DIRS="$prefix/share:/usr/share" PATH="$prefix/bin:$PATH" "$@"; }
mkdir "$work/named"
for name in DUSKVEIL.CFG duskveil.cfg DuskVeil.Cfg; do
  cp "$root/data/demo/DUSKVEIL.CFG" "$work/named/$name.tmp" && mv "$work/named/$name.tmp" "$work/named/$name"
  type=$(in_prefix gio info -a standard::content-type "$work/named/$name" | sed -n 's/^ *standard::content-type: //p')
  [ "$type" = application/x-duskveil-password ] || fail "gio gives $name the type '$type'"
  rm "$work/named/$name"
done
cp "$root/data/demo/DUSKVEIL.CFG" "$work/named/OTHER.CFG"
type=$(in_prefix gio info -a standard::content-type "$work/named/OTHER.CFG" | sed -n 's/^ *standard::content-type: //p')
[ "$type" != application/x-duskveil-password ] || fail "another .CFG file has the password file's type"
in_prefix gio mime application/x-duskveil-password >"$work/mime-apps" 2>&1
grep -qx $'\tnoctivor.desktop' "$work/mime-apps" || fail "noctivor is not registered for the type: $(cat "$work/mime-apps")"
echo "DUSKVEIL.CFG, duskveil.cfg and DuskVeil.Cfg are application/x-duskveil-password, opened with noctivor.desktop"

# The type's icon, as a file manager looks it up: the first name gio gives,
# installed among the prefix's icons at every size.
mime_icon=$(in_prefix gio info -a standard::icon "$work/c/DUSKVEIL.CFG" | sed -n 's/^ *standard::icon: \([^,]*\).*/\1/p')
[ "$mime_icon" = application-x-duskveil-password ] || fail "the password file's icon is '$mime_icon'"
for size in 16x16 32x32 48x48 64x64 128x128 256x256; do
  file="$prefix/share/icons/hicolor/$size/mimetypes/$mime_icon.png"
  [ -f "$file" ] || fail "no $size icon for the password file's type"
  [ "$(png_size "$file")" = "$size" ] || fail "$file is $(png_size "$file"), not $size"
done
echo "the password file's type has its icon $mime_icon at six sizes"

# The window module is installed where the installed program looks for it, and
# the installed program opens its window with it on a display server.
module=$(find "$prefix" -path '*/noctivor/noctivor-window.so' | head -n 1)
[ -n "$module" ] || fail "the window module was not installed"
case ${module#"$prefix"/} in
  lib*/noctivor/noctivor-window.so) ;;
  *) fail "the window module is at ${module#"$prefix"/}, not under lib*/noctivor/" ;;
esac
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { kill "$xvfb"; fail "Xvfb did not start"; }
  cp "$root/data/demo/DUSKVEIL.CFG" "$work/c/"
  (cd "$work" && exec env DISPLAY=":$(head -1 "$work/display")" --default-signal=TERM \
    "$prefix/bin/noctivor" -C "$work/c" --display=window </dev/null >"$work/window.out" 2>"$work/window.err") &
  run=$!
  # The window's run waits for keys until it is stopped from outside: status 4.
  # Stopped once it has loaded the installed module and sleeps, waiting.
  for _ in $(seq 200); do
    grep -q noctivor-window.so "/proc/$run/maps" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$run/stat")" = S ] && break
    sleep 0.05
  done
  kill -TERM "$run" 2>/dev/null
  status=0
  wait "$run" || status=$?
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null
  [ "$status" -eq 4 ] || fail "the installed program's window run ended with $status, not 4: $(cat "$work/window.out" "$work/window.err")"
  echo "window module installed at ${module#"$prefix"/}; the installed program opened its window with it"
else
  echo "window module installed at ${module#"$prefix"/} (no Xvfb: the window itself not tried)"
fi
