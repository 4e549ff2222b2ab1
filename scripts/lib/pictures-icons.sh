# Sourced by scripts/make-pictures.sh.
# Makes the desktop icon from the program's own framed screen: a headless run
# on a temporary copy of the demo password file, its first screenshot (the
# verify prompt) shown in the PC's 4:3 shape, centred on a clear square.
#   data/icons/hicolor/SIZExSIZE/apps/noctivor.png, SIZE 16 32 48 64 128 256
# The colours are those of the run, so each making gives other ones.
# Usage: scripts/make-pictures.sh icons 

convert=/usr/bin/convert  # Debian's ImageMagick, whatever else PATH holds
[ -x "$convert" ] || { echo "make-pictures icons: $convert is missing (Debian package imagemagick)" >&2; exit 1; }

build="$root/build/demo"
build_preset demo >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/drive" "$work/shots"
cp "$root/data/demo/DUSKVEIL.CFG" "$work/drive/DUSKVEIL.CFG"
# Input ends at the first key awaited (status 3): one shot of the prompt, one at the end.
status=0
env -u NOCTIVOR_PERMUTATION_TEXT NOCTIVOR_SCREENSHOTS="$work/shots" \
  "$build/src/noctivor" --display=headless -C "$work/drive" </dev/null || status=$?
[ "$status" -eq 3 ] || { echo "make-pictures icons: the run ended with status $status, not 3" >&2; exit 1; }

for size in 16 32 48 64 128 256; do
  out="$root/data/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$out"
  # 320 x 200 pixels filled a 4:3 monitor: the picture is 4 wide for 3 high.
  "$convert" "$work/shots/0001.png" -colorspace sRGB -type TrueColorAlpha -filter Box \
    -resize "${size}x$((size * 3 / 4))!" -background none -gravity center -extent "${size}x${size}" \
    -strip "PNG32:$out/noctivor.png"
  echo "$out/noctivor.png"
done
