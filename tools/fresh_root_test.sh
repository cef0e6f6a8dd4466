#!/usr/bin/env bash
# Proves the install step: runs ./test.sh from a clean clone of the committed tree inside a Debian 12
# root made fresh with debootstrap (the base system only), as CI's first run on a new machine would.
# A package that this machine has but test.sh does not install makes the run fail here.
# Usage: tools/fresh_root_test.sh [WORK_DIR]   (as root: debootstrap, chroot, mounts)
# The root is made anew on every run; only the downloaded packages are kept (WORK_DIR/root.debs).
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
work="$(realpath -m "${1:-$src/build-fresh-root}")"
root="$work/root"
source "$src/tools/debian_root.sh"

cleanup() {
  local m
  for m in sys proc dev; do
    if mountpoint -q "$root/$m" 2>/dev/null; then umount -R "$root/$m" || true; fi
  done
  if mountpoint -q "$root" 2>/dev/null; then umount "$root" || true; fi
}
trap cleanup EXIT
cleanup

started=$(date +%s)
echo "fresh_root: making a Debian 12 root in $root" >&2
make_debian_root "$root" "$work/debootstrap.log"
rm -rf --one-file-system "$root"
mv "$root.partial" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
git clone --quiet --no-hardlinks "$src" "$root/work/tarvex"
echo "fresh_root: root made in $(( $(date +%s) - started )) s; running ./test.sh at $(git -C "$src" rev-parse --short HEAD)" >&2

# The root is a mount point of its own, as "/" is on a real machine (the mount table lists it).
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
# Unmounting the root's /dev afterwards must not reach the host's /dev/pts or /dev/shm.
mount --make-rslave "$root/dev"

status=0
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c 'cd /work/tarvex && ./test.sh' 2>&1 | tee "$work/test.log" || status=$?
echo "fresh_root: ./test.sh exited with $status after $(( $(date +%s) - started )) s in all (log: $work/test.log)" >&2
exit "$status"
