#!/usr/bin/env bash
# Kills whole headless password changes, first at every system call of a run
# in turn (strace injects SIGKILL at the N-th call of each), then at random
# moments, and checks after each kill that the password file is the old one
# or the new one, whole, and that a following run changes it and leaves no
# temporary file behind. Then the same over disk images (a FAT12 floppy, a
# partitioned FAT16 disk, a FAT32 superfloppy): killed at each of the save's
# pwrite and fsync calls in turn and at random moments, after which the file
# in the image decodes to the old or the new password (the following run
# types it) and fsck.fat -n finds nothing worse than lost clusters.
# Usage: scripts/crash-loop.sh [RANDOM_KILLS] [BINARY]
#   RANDOM_KILLS  kills at random moments after the sweep (default 1000; a
#                 tenth of them on each image)
#   BINARY        the program (default build/release/src/noctivor, the release preset, built if missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
random_kills=${1:-1000}
binary=${2:-$root/build/release/src/noctivor}
if [ ! -x "$binary" ]; then
  # shellcheck source=scripts/lib/build.sh
  source "$root/scripts/lib/build.sh"
  build_preset release --target noctivor >/dev/null
fi
for tool in strace mkfs.fat fsck.fat sfdisk mcopy mtype; do
  command -v "$tool" >/dev/null || { echo "crash-loop: $tool is missing (scripts/setup.sh test)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/noctivor-crash-loop.XXXXXX)
trap 'rm -rf "$work"' EXIT
drive="$work/c"
mkdir "$drive"
export NOCTIVOR_DISPLAY=headless NOCTIVOR_DRIVE_C="$drive"
unset NOCTIVOR_SCREENSHOTS NOCTIVOR_PERMUTATION_TEXT

# "ABC" scrambled with key row index 5 of the shipped PermutationText.
printf '54\r\n\xcd\x7e\xbb\r\n' >"$drive/DUSKVEIL.CFG"
current=ABC
serial=0
kills=0 old_kept=0 new_kept=0 temporary_left=0 not_killed=0 faults=0

# Sets $password to a fresh one.
next_password() {
  serial=$((serial + 1))
  password=$(printf 'K%04d' "$serial")
}

fault() {
  faults=$((faults + 1))
  echo "crash-loop: FAULT ($1): $2" >&2
}

# After a run that was meant to change $current into $1 and ended with status
# $2: the file must be the old bytes ($3) or hold the new password; a
# following run must then change it again and leave only the file.
check_after() {
  local meant=$1 status=$2 before=$3 what=$4 held
  if [ "$status" -eq 137 ]; then kills=$((kills + 1)); else not_killed=$((not_killed + 1)); fi
  if [ ! -s "$drive/DUSKVEIL.CFG" ]; then
    fault "$what" "the file is missing or empty"
    printf '54\r\n\xcd\x7e\xbb\r\n' >"$drive/DUSKVEIL.CFG"
    current=ABC
    return
  fi
  # A temporary file beside it: the kill fell inside the save.
  [ "$(ls -A "$drive" | wc -l)" -gt 1 ] && temporary_left=$((temporary_left + 1))
  if cmp -s "$drive/DUSKVEIL.CFG" "$before"; then
    held=$current
    [ "$status" -eq 137 ] && old_kept=$((old_kept + 1))
    [ "$status" -eq 0 ] && fault "$what" "status 0 but the file is unchanged"
  else
    held=$meant
    [ "$status" -eq 137 ] && new_kept=$((new_kept + 1))
  fi
  next_password
  local following=$password
  if ! printf '%s%s\r' "$held" "$following" | "$binary" >"$work/out"; then
    fault "$what" "the following run failed: $(tr -d '\r' <"$work/out" | tr '\n' ' ')"
    printf '54\r\n\xcd\x7e\xbb\r\n' >"$drive/DUSKVEIL.CFG"
    current=ABC
    return
  fi
  current=$following
  local entries
  entries=$(ls -A "$drive")
  [ "$entries" = DUSKVEIL.CFG ] || fault "$what" "left behind: $(echo "$entries" | tr '\n' ' ')"
}

# One clean run, traced, lists the system calls to kill at.
next_password
new=$password
printf '%s%s\r' "$current" "$new" | strace -f -qq -o "$work/trace" "$binary" >/dev/null
current=$new
sed -E -n 's/^[0-9]+ +([a-z_0-9]+)\(.*/\1/p' "$work/trace" >"$work/calls"
total_calls=$(wc -l <"$work/calls")
last_key_read=$(grep -n '^[0-9]* *read(0,' "$work/trace" | tail -1 | cut -d: -f1)
save_calls=$(($(grep -c . "$work/trace") - last_key_read))
echo "crash-loop: a run makes $total_calls system calls, about $save_calls of them after the last key (the save and the end)" >&2

# Runs with SIGKILL at the $2-th call of $1; sets $status. Its stderr is the
# shell's note of the kill, dropped.
run_killed_at() {
  status=0
  strace -f -qq -o /dev/null -e "inject=$1:signal=KILL:when=$2" "$binary" <"$work/keys" >/dev/null 2>&1 ||
    status=$?
}

# Sweep: SIGKILL at every call of the run, the N-th call of its name.
declare -A seen=()
while read -r call; do
  seen[$call]=$((${seen[$call]:-0} + 1))
  next_password
  new=$password
  cp "$drive/DUSKVEIL.CFG" "$work/before"
  printf '%s%s\r' "$current" "$new" >"$work/keys"
  run_killed_at "$call" "${seen[$call]}" 2>/dev/null
  check_after "$new" "$status" "$work/before" "killed at $call #${seen[$call]}"
done <"$work/calls"
sweep_kills=$kills

# Random moments: a run takes a few milliseconds; kill within that time.
next_password
start=$(date +%s%N)
printf '%s%s\r' "$current" "$password" | "$binary" >/dev/null
current=$password
run_us=$((($(date +%s%N) - start) / 1000))

# Starts a run, kills it after $1 microseconds; sets $status. Its stderr is
# the shell's note of the kill, dropped.
run_and_kill() {
  "$binary" <"$work/keys" >/dev/null 2>&1 &
  local pid=$!
  sleep "$(printf '%d.%06d' $(($1 / 1000000)) $(($1 % 1000000)))"
  kill -KILL "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
}

while [ $((kills - sweep_kills)) -lt "$random_kills" ]; do
  next_password
  new=$password
  cp "$drive/DUSKVEIL.CFG" "$work/before"
  printf '%s%s\r' "$current" "$new" >"$work/keys"
  delay_us=$(((RANDOM * 32768 + RANDOM) % (run_us + 1)))
  run_and_kill "$delay_us" 2>/dev/null
  check_after "$new" "$status" "$work/before" "killed after ${delay_us} us"
done

echo "crash-loop: $kills kills ($sweep_kills at system calls, $((kills - sweep_kills)) at random moments)," \
  "$not_killed runs that ended before their kill; after a kill the old file stood $old_kept times," \
  "the new one $new_kept times, a temporary file beside it $temporary_left times; faults: $faults" >&2

# Disk images: the file is changed in place, so what is checked is the file
# inside the image and the volume around it.
export MTOOLS_SKIP_CHECK=1
image="$work/drive.img"
export NOCTIVOR_DRIVE_C="$image"
image_kills=0 image_old=0 image_new=0 image_lost=0 image_faults_before=$faults

# Makes the image of kind $1 with the password file of "ABC"; sets $mtools
# (mtools' name for the volume) and $volume (the dd arguments that copy it out).
make_image() {
  rm -f "$image"
  case $1 in
    floppy) mkfs.fat -C "$image" 1440 >/dev/null; mtools="$image@@0"; volume="skip=0 count=2880" ;;
    partitioned16)
      truncate -s 33546240 "$image"
      echo 'start=63, type=6' | sfdisk -q "$image" 2>/dev/null
      mkfs.fat -F 16 --offset=63 "$image" 32728 >/dev/null
      mtools="$image@@32256" volume="skip=63 count=65456"
      ;;
    superfloppy32) mkfs.fat -C -F 32 "$image" 48128 >/dev/null; mtools="$image@@0"; volume="skip=0 count=96256" ;;
  esac
  printf '54\r\n\xcd\x7e\xbb\r\n' >"$work/DUSKVEIL.CFG"
  mcopy -i "$mtools" "$work/DUSKVEIL.CFG" ::DUSKVEIL.CFG
  current=ABC
}

# fsck.fat -n on the volume: nothing, or only clusters no file holds (and
# what comes with them: copies of the FAT that differ by those, a free count
# marked unknown). Prints what else it found.
volume_damage() {
  # shellcheck disable=SC2086 # $volume is dd's two words
  dd if="$image" of="$work/volume" bs=512 $volume status=none
  fsck.fat -n "$work/volume" 2>&1 | grep -v -e '^fsck.fat ' -e ' files, ' -e 'unused cluster' -e '^$' \
    -e 'FATs differ but appear to be intact' -e 'Using first FAT' -e 'Free cluster summary uninitialized' \
    -e 'Leaving filesystem unchanged' || true
}

# After a run on the image meant to change $current into $1 that ended with
# status $2 (the file's bytes before it in $3): the old or the new file, a
# sound volume, and a following run that changes it again.
check_image_after() {
  local meant=$1 status=$2 before=$3 what=$4 held damage
  [ "$status" -eq 137 ] && image_kills=$((image_kills + 1))
  if ! mtype -i "$mtools" ::DUSKVEIL.CFG >"$work/now" 2>/dev/null; then
    fault "$what" "the image has no DUSKVEIL.CFG"
    make_image "$kind"
    return
  fi
  if cmp -s "$work/now" "$before"; then
    held=$current
    [ "$status" -eq 137 ] && image_old=$((image_old + 1))
    [ "$status" -eq 0 ] && fault "$what" "status 0 but the file in the image is unchanged"
  else
    held=$meant
    [ "$status" -eq 137 ] && image_new=$((image_new + 1))
  fi
  damage=$(volume_damage)
  [ -n "$damage" ] && fault "$what" "fsck.fat -n: $(echo "$damage" | tr '\n' ' ')"
  # shellcheck disable=SC2086
  dd if="$image" of="$work/volume" bs=512 $volume status=none
  # fsck.fat's status is 1 when it found lost clusters: read its words, not its status.
  grep -q 'unused cluster' <<<"$(fsck.fat -n "$work/volume" 2>&1)" && image_lost=$((image_lost + 1))
  next_password
  local following=$password
  if ! printf '%s%s\r' "$held" "$following" | "$binary" >"$work/out"; then
    fault "$what" "the following run failed: $(tr -d '\r' <"$work/out" | tr '\n' ' ')"
    make_image "$kind"
    return
  fi
  current=$following
}

for kind in floppy partitioned16 superfloppy32; do
  make_image "$kind"
  # A clean run, traced, counts the save's writes and syncs.
  next_password
  printf '%s%s\r' "$current" "$password" | strace -f -qq -e trace=pwrite64,fsync -o "$work/trace" "$binary" >/dev/null
  current=$password
  for call in pwrite64 fsync; do
    count=$(grep -c "^[0-9]* *$call(" "$work/trace" || true)
    for ((n = 1; n <= count; n++)); do
      next_password
      new=$password
      mtype -i "$mtools" ::DUSKVEIL.CFG >"$work/before"
      printf '%s%s\r' "$current" "$new" >"$work/keys"
      run_killed_at "$call" "$n" 2>/dev/null
      check_image_after "$new" "$status" "$work/before" "$kind: killed at $call #$n"
    done
  done
  for ((n = 0; n < random_kills / 10; n++)); do
    next_password
    new=$password
    mtype -i "$mtools" ::DUSKVEIL.CFG >"$work/before"
    printf '%s%s\r' "$current" "$new" >"$work/keys"
    delay_us=$(((RANDOM * 32768 + RANDOM) % (run_us * 2 + 1)))
    run_and_kill "$delay_us" 2>/dev/null
    check_image_after "$new" "$status" "$work/before" "$kind: killed after ${delay_us} us"
  done
  echo "crash-loop: $kind: the save makes $(grep -c . "$work/trace") pwrite and fsync calls" >&2
done
echo "crash-loop: images: $image_kills kills; after a kill the old file stood $image_old times, the new one" \
  "$image_new times; fsck.fat found lost clusters (which stay until it reclaims them) in $image_lost checks;" \
  "faults: $((faults - image_faults_before))" >&2
[ "$faults" -eq 0 ]
