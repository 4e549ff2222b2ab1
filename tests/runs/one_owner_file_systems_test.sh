#!/usr/bin/env bash
# Whole headless changes of the password on file systems that show one owner
# for every file, whoever made it: ntfs-3g on an image made by mkntfs and
# exFAT (exfat-fuse) on a loop device, both mounted by root and used by
# nobody, and sshfs to an sshd of this test's own on 127.0.0.1, logged in as
# nobody with a key of the test's own and used by another local user. The
# lock file a run has just made shows the file system's owner, not the run's
# user: every save was refused ("the lock file ... belongs to user root").
# Each change must end with status 0, the new password in the file and
# nothing else left beside it. A file system that cannot be had here is
# skipped with the reason; all of them skipped is exit 77.
# Usage: bash one_owner_file_systems_test.sh /path/to/noctivor
set -uo pipefail
binary=$(realpath "$1")
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root to mount and to run as other users"; exit 77; }
[ -c /dev/fuse ] || { echo "skipped: /dev/fuse is missing"; exit 77; }
command -v setpriv >/dev/null || { echo "skipped: setpriv is missing"; exit 77; }

work=$(mktemp -d)
chmod 755 "$work"
mounted=()
loops=()
sshd_pid=
cleanup() {
  for point in "${mounted[@]}"; do fusermount -u "$point" 2>/dev/null || umount "$point" 2>/dev/null; done
  for loop in "${loops[@]}"; do losetup -d "$loop" 2>/dev/null; done
  [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
ran=0
fail() { echo "FAIL: $*"; failed=1; }
skip() { echo "skipped: $*"; }

# A copy of the program where every user may run it (the build tree may not be theirs to enter).
install -m 755 "$binary" "$work/noctivor"
demo=$(cd "$(dirname "$0")/../.." && pwd)/data/demo/DUSKVEIL.CFG

# change_as UID FOLDER WHAT: the demo file's password (DUSK) changed to ABC by
# user UID in FOLDER, then checked by typing ABC in a run of its own.
change_as() {
  local uid=$1 folder=$2 what=$3 out status
  ran=1
  cp "$demo" "$folder/DUSKVEIL.CFG" || { fail "$what: the password file cannot be put there"; return; }
  out=$(printf 'duskabc\r' | setpriv --reuid="$uid" --regid="$uid" --clear-groups \
    env NOCTIVOR_DISPLAY=headless NOCTIVOR_DRIVE_C="$folder" "$work/noctivor" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || { fail "$what: the change ended with status $status: $out"; return; }
  out=$(printf 'abc' | setpriv --reuid="$uid" --regid="$uid" --clear-groups \
    env NOCTIVOR_DISPLAY=headless NOCTIVOR_DRIVE_C="$folder" "$work/noctivor" 2>&1)
  status=$?
  [ "$status" -eq 3 ] || fail "$what: the new password was not the one saved (status $status: $out)"
  local left="" entry
  for entry in "$folder"/.[!.]* "$folder"/*; do
    [ -e "$entry" ] || continue
    case ${entry##*/} in
      DUSKVEIL.CFG | 'System Volume Information' | '$'*) ;;  # the file and what the file system keeps itself
      *) left+=" ${entry##*/}" ;;
    esac
  done
  [ -z "$left" ] || fail "$what: left beside the file:$left"
  echo "ok: $what"
}

# ntfs-3g on an image file: every file root's, mode 0777.
if command -v mkntfs >/dev/null && command -v ntfs-3g >/dev/null; then
  truncate -s 16M "$work/ntfs.img"
  mkdir "$work/ntfs"
  if mkntfs -F -q -f "$work/ntfs.img" >/dev/null 2>&1 && ntfs-3g "$work/ntfs.img" "$work/ntfs" 2>/dev/null; then
    mounted+=("$work/ntfs")
    change_as 65534 "$work/ntfs" "ntfs-3g mounted by root, used by nobody"
  else
    skip "ntfs-3g: the image could not be made or mounted"
  fi
else
  skip "ntfs-3g: mkntfs or ntfs-3g is missing (scripts/setup.sh test)"
fi

# exFAT through exfat-fuse on a loop device: every file root's.
if command -v mkfs.exfat >/dev/null && command -v mount.exfat-fuse >/dev/null && command -v losetup >/dev/null; then
  truncate -s 16M "$work/exfat.img"
  mkdir "$work/exfat"
  if ! mkfs.exfat "$work/exfat.img" >/dev/null 2>&1; then
    skip "exfat: mkfs.exfat failed"
  elif ! loop=$(losetup -f --show "$work/exfat.img" 2>/dev/null); then
    skip "exfat: no loop device can be had here"
  else
    loops+=("$loop")
    if mount.exfat-fuse -o umask=0 "$loop" "$work/exfat" >/dev/null 2>&1; then
      mounted+=("$work/exfat")
      change_as 65534 "$work/exfat" "exFAT on a loop device mounted by root, used by nobody"
    else
      skip "exfat: mount.exfat-fuse failed on $loop"
    fi
  fi
else
  skip "exfat: mkfs.exfat, mount.exfat-fuse or losetup is missing (scripts/setup.sh test)"
fi

# sshfs to an sshd of this test's own: the remote user is nobody, the local
# one uid 4242, and every file shows nobody (idmap none).
if command -v sshfs >/dev/null && [ -x /usr/sbin/sshd ] && command -v ssh-keygen >/dev/null; then
  ssh_dir="$work/ssh"
  mkdir -p "$ssh_dir" "$work/remote" "$work/sshfs"
  chown 65534:65534 "$work/remote"
  ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/host" && ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/client"
  cp "$ssh_dir/client.pub" "$ssh_dir/authorized_keys"
  port=$((20000 + $$ % 20000))
  cat >"$ssh_dir/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $ssh_dir/host
AuthorizedKeysFile $ssh_dir/authorized_keys
PidFile $ssh_dir/sshd.pid
StrictModes no
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
AllowUsers nobody
Subsystem sftp internal-sftp
ForceCommand internal-sftp
EOF
  mkdir -p /run/sshd
  /usr/sbin/sshd -D -e -f "$ssh_dir/sshd_config" 2>"$ssh_dir/sshd.log" &
  sshd_pid=$!
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  if sshfs -p "$port" -o IdentityFile="$ssh_dir/client",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null \
    -o allow_other,idmap=none,BatchMode=yes "nobody@127.0.0.1:$work/remote" "$work/sshfs" 2>"$ssh_dir/sshfs.log"; then
    mounted+=("$work/sshfs")
    change_as 4242 "$work/sshfs" "sshfs as remote nobody, used by local uid 4242"
  else
    skip "sshfs: the mount failed: $(tr '\n' ' ' <"$ssh_dir/sshfs.log") $(tr '\n' ' ' <"$ssh_dir/sshd.log")"
  fi
else
  skip "sshfs: sshfs or sshd is missing (scripts/setup.sh test)"
fi

[ "$failed" -eq 0 ] || exit 1
[ "$ran" -eq 1 ] || exit 77
echo "one owner file systems: ok"
