# shellcheck shell=bash
# Sourced by scripts/make-pictures.sh.
# Makes the desktop icon from the program's own framed screen: a headless run
# on a temporary copy of the demo password file, its first screenshot (the
# verify prompt) shown in the PC's 4:3 shape, centred on a clear square.
#   data/icons/hicolor/SIZExSIZE/apps/noctivor.png, SIZE 16 32 48 64 128 256
# The colours are those of the run, so each making gives other ones.
# Usage: scripts/make-pictures.sh icons 
: "${root:?the sourcing script sets root to the repository}"

convert=/usr/bin/convert  # Debian's ImageMagick, whatever else PATH holds
[ -x "$convert" ] || { echo "make-pictures icons: $convert is missing (Debian package imagemagick)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first_screen "$work/screen.png"

for size in 16 32 48 64 128 256; do
  out="$root/data/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$out"
  # 320 x 200 pixels filled a 4:3 monitor: the picture is 4 wide for 3 high.
  "$convert" "$work/screen.png" -colorspace sRGB -type TrueColorAlpha -filter Box \
    -resize "${size}x$((size * 3 / 4))!" -background none -gravity center -extent "${size}x${size}" \
    -strip "PNG32:$out/noctivor.png"
  echo "$out/noctivor.png"
done
