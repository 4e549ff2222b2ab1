#!/usr/bin/env bash
# The real DOS client on drive C: as a disk image: dosbox (headless, SDL's
# dummy drivers) imgmounts a floppy and a partitioned FAT16 hard disk that
# noctivor has changed and copies C:\DUSKVEIL.CFG out byte for byte; a file
# DOS itself wrote into an image is read by noctivor; and while dosbox sits at
# its prompt with the image mounted (open for writing, with no lock), noctivor
# refuses the image, naming dosbox, and leaves it as it was.
# Usage: bash dosbox_image_test.sh /path/to/noctivor   (exit 77: skipped)
set -uo pipefail
binary=$(realpath "$1")
for tool in dosbox mkfs.fat sfdisk mcopy mtype; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh test)"; exit 77; }
done
work=$(mktemp -d /tmp/noctivor-dosbox-test.XXXXXX)
held=
cleanup() {
  # dosbox itself, then the shell that started it: the shell's end does not end dosbox.
  [ -n "${holder:-}" ] && kill "$holder" 2>/dev/null
  [ -n "$held" ] && kill "$held" 2>/dev/null && wait "$held" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
export MTOOLS_SKIP_CHECK=1 HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy NOCTIVOR_DISPLAY=headless
unset NOCTIVOR_DRIVE_C NOCTIVOR_PERMUTATION_TEXT NOCTIVOR_SCREENSHOTS
stored=$'54\r\n\xcd\x7e\xbb\r\n'  # "ABC", key row index 5

# Runs dosbox with the given [autoexec] lines (the host folder $work/out is D:)
# and, unless told to stay, exit; waits for it unless it stays.
dosbox_with() {
  mkdir -p "$work/out"
  {
    printf '[sdl]\noutput=surface\n[mixer]\nnosound=true\n[cpu]\ncycles=max\n[autoexec]\n'
    printf 'mount d %s\n' "$work/out"
    printf '%s\n' "$@"
  } >"$work/dosbox.conf"
  dosbox -conf "$work/dosbox.conf" -noconsole >"$work/dosbox.log" 2>&1
}

# The floppy, and the hard disk whose geometry dosbox is told (63 sectors,
# 16 heads, 65 cylinders), partition 1 from sector 63.
make_floppy() { rm -f "$1" && mkfs.fat -C "$1" 1440 >/dev/null; }
make_disk() {
  rm -f "$1" && truncate -s $((63 * 16 * 512 * 65)) "$1" && echo 'start=63, type=6' | sfdisk -q "$1" 2>/dev/null &&
    mkfs.fat -F 16 --offset=63 "$1" 32728 >/dev/null
}

for kind in floppy disk; do
  image=$work/$kind.img
  if [ $kind = floppy ]; then
    make_floppy "$image"
    volume=$image@@0 mount="imgmount a $image -t floppy" drive=a
  else
    make_disk "$image"
    volume=$image@@32256 mount="imgmount c $image -t hdd -fs fat -size 512,63,16,65" drive=c
  fi
  printf '%s' "$stored" >"$work/DUSKVEIL.CFG"
  mcopy -i "$volume" "$work/DUSKVEIL.CFG" ::DUSKVEIL.CFG || fail "$kind: mcopy"

  # noctivor changes it; DOS reads exactly the bytes it wrote.
  printf 'ABCnew1\r' | "$binary" -C "$image" >/dev/null 2>"$work/err" || fail "$kind: the change failed: $(cat "$work/err")"
  mtype -i "$volume" ::DUSKVEIL.CFG >"$work/written" || fail "$kind: mtype"
  rm -rf "$work/out"
  dosbox_with "$mount" "copy $drive:\\DUSKVEIL.CFG d:\\OUT.CFG" exit
  [ -f "$work/out/OUT.CFG" ] || fail "$kind: dosbox copied nothing: $(cat "$work/dosbox.log")"
  cmp "$work/out/OUT.CFG" "$work/written" || fail "$kind: DOS read other bytes than noctivor wrote"
  # ... and they hold NEW1: a run on the copy DOS made takes it.
  mkdir -p "$work/check" && mv "$work/out/OUT.CFG" "$work/check/DUSKVEIL.CFG"
  printf 'NEW1new2\r' | "$binary" -C "$work/check" >/dev/null 2>&1 || fail "$kind: what DOS read is not NEW1"
  rm -rf "$work/check"

  # DOS writes the file (over the one there); noctivor reads it.
  mkdir -p "$work/out" && printf '%s' "$stored" >"$work/out/IN.CFG"
  dosbox_with "$mount" "copy d:\\IN.CFG $drive:\\DUSKVEIL.CFG" exit
  mtype -i "$volume" ::DUSKVEIL.CFG | cmp - "$work/out/IN.CFG" || fail "$kind: DOS did not write the file"
  printf 'ABCnew3\r' | "$binary" "$image" >/dev/null 2>"$work/err" ||
    fail "$kind: the file DOS wrote was not read: $(cat "$work/err")"
  echo "ok: $kind: dosbox read what noctivor wrote, and noctivor what DOS wrote"
done

# dosbox at its prompt with the floppy mounted: refused before any key.
image=$work/floppy.img
dosbox_with "imgmount a $image -t floppy" &
held=$!
for _ in $(seq 1000); do
  # Its process (dosbox itself, started by this shell's child) has the image open.
  for pid in $(pgrep -f "dosbox -conf $work/dosbox.conf"); do
    for fd in "/proc/$pid/fd"/*; do
      [ "$(readlink "$fd" 2>/dev/null)" = "$image" ] && holder=$pid
    done
  done
  [ -n "${holder:-}" ] && break
  sleep 0.01
done
[ -n "${holder:-}" ] || fail "dosbox did not open the image"
cp "$image" "$work/before.img"
printf 'NEW3new4\r' | "$binary" -C "$image" >"$work/out.txt" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "a held image gave status $status: $(cat "$work/err")"
grep -q "in use: process $holder ('dosbox') has it open for writing" "$work/err" || fail "the note: $(cat "$work/err")"
cmp -s "$image" "$work/before.img" || fail "the held image was changed"
echo "ok: an image dosbox holds is refused, naming it, and left as it was"
