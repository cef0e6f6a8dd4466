#!/usr/bin/env bash
# The portable folder on a Linux PC that has never seen a build: makes Tarvex/, puts it with a demo
# iPod on a FAT32 image mounted through fusefat inside a fresh Debian 12 desktop root (no Qt, no
# TagLib, no build tools), and runs it there: tarvex-cli through the launcher and through the
# dynamic loader, and the window program under Xvfb, with a screenshot of its playlists.
# It also reports the folder's size and the start time from the folder against the build tree's.
# Usage: portable_test.sh SOURCE_DIR BUILD_DIR VERSION     (as root: chroot and mounts)
set -euo pipefail
src="$(realpath "$1")"
build="$(realpath "$2")"
version="$3"  # the main window is known by its caption, "Tarvex VERSION - Playlists"
work="$build/portable"
root="$work/desktop-root"
run="$work/run"
ipod_in_root=/media/user/IPOD

fail() { echo "portable_test: FAILED: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot, mounts)"

mnt="$root$ipod_in_root"
cleanup() {
  if [ -n "${started:-}" ]; then kill "$started" 2>/dev/null || true; wait "$started" 2>/dev/null || true; fi
  if [ -n "${pulse_pid:-}" ]; then kill "$pulse_pid" 2>/dev/null || true; wait "$pulse_pid" 2>/dev/null || true; fi
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  if mountpoint -q "$mnt" 2>/dev/null; then fusermount -u "$mnt" || true; fi
  if mountpoint -q "$root/proc" 2>/dev/null; then umount "$root/proc" || true; fi
  if mountpoint -q "$root/dev" 2>/dev/null; then umount "$root/dev" || true; fi
}
trap cleanup EXIT
cleanup
"$src/tests/portable/desktop_root.sh" "$root" || fail "the Debian 12 desktop root could not be made"
rm -rf "$run"
mkdir -p "$run"

# The folder, as a user makes it.
TARVEX_NO_BUILD=1 "$src/tools/make_portable.sh" "$build" "$run/Tarvex" >/dev/null || fail "make_portable.sh failed"
folder_kb=$(du -sk "$run/Tarvex" | cut -f1)
[ "$folder_kb" -le $((80 * 1024)) ] || fail "the portable folder takes $((folder_kb / 1024)) MB, more than 80 MB"

# Where files cannot be run (showexec), the launcher goes through the loader; tried on a copy
# without execute permissions here, where nothing else would notice the difference.
cp -r "$run/Tarvex" "$run/noexec"
chmod a-x "$run/noexec/tarvex" "$run/noexec/tarvex-cli"
mkdir -p "$run/noexec-ipod" && mv "$run/noexec" "$run/noexec-ipod/Tarvex"
"$build/tools/make_demo_ipod" "$run/demo" >/dev/null || fail "make_demo_ipod failed"
cp -r "$run/demo/iPod_Control" "$run/noexec-ipod/"
expected_info=$("$build/cli/tarvex-cli" --ipod "$run/demo" info)
[ "$(sh "$run/noexec-ipod/Tarvex/tarvex.sh" cli info)" = "$expected_info" ] \
  || fail "the launcher did not start a program without execute permission"

# A FAT32 iPod: the demo database and songs, the folder, and the build tree's program for the timing.
truncate -s 256M "$run/ipod.img"
mkfs.vfat -F 32 -n IPOD "$run/ipod.img" >/dev/null
mkdir -p "$run/BuildTree" && cp "$build/app/tarvex" "$run/BuildTree/tarvex"
MTOOLS_SKIP_CHECK=1 mcopy -s -i "$run/ipod.img" "$run/demo/iPod_Control" "$run/Tarvex" "$run/BuildTree" ::/
mkdir -p "$mnt" "$root/dev" "$root/proc"
# The kernel keeps what it read and looked up, as it does for a FAT drive it mounts itself.
fusefat -o rw+,kernel_cache,entry_timeout=600,negative_timeout=600,attr_timeout=600 "$run/ipod.img" "$mnt" >/dev/null 2>&1 || fail "fusefat could not mount the FAT32 image"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"

# A command in the root, as a fresh login there would run it (one process: the PID is the program's).
in_root=(chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp XDG_RUNTIME_DIR=/tmp/runtime LANG=C.UTF-8)
mkdir -p -m 700 "$root/tmp/runtime"
root_libraries=$("${in_root[@]}" /sbin/ldconfig -p) || fail "ldconfig in the root"
for lib in libc.so.6 libxcb.so.1 libgstreamer-1.0.so.0; do
  grep -q "$lib" <<<"$root_libraries" || fail "the desktop root lacks $lib"
done
for lib in libQt6Core.so.6 libtag.so.1; do
  ! grep -q "$lib" <<<"$root_libraries" || fail "the desktop root has $lib of its own"
done

# The command line, through the launcher and through the loader as on a showexec mount.
cli_info=$("${in_root[@]}" sh "$ipod_in_root/Tarvex/tarvex.sh" cli info 2>&1) || fail "tarvex-cli in the root: $cli_info"
[ "$cli_info" = "$expected_info" ] || fail "tarvex-cli in the root says:
$cli_info
instead of:
$expected_info"
loader_info=$("${in_root[@]}" /lib64/ld-linux-x86-64.so.2 "$ipod_in_root/Tarvex/tarvex-cli" info 2>&1) \
  || fail "tarvex-cli through the loader: $loader_info"
[ "$loader_info" = "$expected_info" ] || fail "tarvex-cli through the loader says: $loader_info"
echo "tarvex-cli info in the Debian 12 desktop root, from the FAT32 iPod:"
echo "$cli_info"

# A desktop has a sound server: a PulseAudio with a null sink, its socket in the runtime folder
# that the programs in the root and on the host are given.
mkdir -p "$run/pulse-home"
HOME="$run/pulse-home" XDG_RUNTIME_DIR="$root/tmp/runtime" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --use-pid-file=no --log-target=stderr -L "module-null-sink sink_name=nullsink" \
  -L "module-native-protocol-unix auth-anonymous=1" -L module-always-sink 2>"$run/pulse.log" &
pulse_pid=$!
for _ in $(seq 100); do
  HOME="$run/pulse-home" XDG_RUNTIME_DIR="$root/tmp/runtime" pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
HOME="$run/pulse-home" XDG_RUNTIME_DIR="$root/tmp/runtime" pactl info >/dev/null 2>&1 \
  || fail "the sound server did not start: $(tail -3 "$run/pulse.log")"

# The window program under Xvfb. The X server's socket is an abstract one, reachable from the root.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$run/display" 2>"$run/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
[ -s "$run/display" ] || fail "Xvfb did not start: $(cat "$run/xvfb.log")"
display=":$(cat "$run/display")"
# The number is written once the server listens; wait until it also answers a client.
for _ in $(seq 100); do xwininfo -display "$display" -root >/dev/null 2>&1 && break; sleep 0.1; done
xwininfo -display "$display" -root >/dev/null 2>&1 || fail "Xvfb on $display does not answer: $(cat "$run/xvfb.log")"

main_window_shown() {
  xwininfo -display "$display" -name "Tarvex $version - Playlists" 2>/dev/null | grep -q 'Map State: IsViewable'
}
# Starts a program in the background (its PID in $started), waits for the main window; prints the
# milliseconds it took.
start_and_time() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >>"$run/program.log" 2>&1 &
  started=$!
  for _ in $(seq 600); do
    if main_window_shown; then
      t1=$(date +%s%N)
      echo $(((t1 - t0) / 1000000))
      return 0
    fi
    kill -0 "$started" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
stop_program() { kill "$started" 2>/dev/null; wait "$started" 2>/dev/null || true; started=; }
# Waits up to 30 s for a window captioned $1 (a busy machine may take that long); fails when none.
wait_for_window() {
  for _ in $(seq 300); do
    xwininfo -display "$display" -name "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Through the loader, as on a showexec mount: the plug-ins must still be found, and the screenshot.
start_and_time "${in_root[@]}" DISPLAY="$display" /lib64/ld-linux-x86-64.so.2 "$ipod_in_root/Tarvex/tarvex" >/dev/null \
  || fail "the window program did not show its playlists (log: $(tail -5 "$run/program.log"))"
sleep 1
/usr/bin/import -display "$display" -window root "$work/portable-screenshot.png"
stop_program
colours=$(/usr/bin/convert "$work/portable-screenshot.png" -format %k info:)
[ "$colours" -gt 16 ] || fail "the screenshot shows almost nothing ($colours colours)"
echo "screenshot: $work/portable-screenshot.png"

# Start times: launcher to main window in the root, against the build tree's program on the host,
# on the same iPod; the median of five starts each.
median() { sort -n | sed -n 3p; }
mkdir -p "$run/home"
portable_ms=$(for _ in 1 2 3 4 5; do
  start_and_time "${in_root[@]}" DISPLAY="$display" sh "$ipod_in_root/Tarvex/tarvex.sh" || fail "start from the folder"
  stop_program
done | median)
build_ms=$(for _ in 1 2 3 4 5; do
  start_and_time env DISPLAY="$display" HOME="$run/home" XDG_RUNTIME_DIR="$root/tmp/runtime" "$mnt/BuildTree/tarvex" \
    || fail "start of the build tree's program"
  stop_program
done | median)
ratio=$(awk -v a="$portable_ms" -v b="$build_ms" 'BEGIN { printf "%.2f", a / b }')
{
  echo "portable folder: $((folder_kb / 1024)) MB"
  echo "start to main window: from the folder $portable_ms ms, build tree $build_ms ms, ratio $ratio"
} | tee "$work/figures.txt"

# A PC without GStreamer (the package libgstreamer1.0-0), without which the player module does not
# load. For one command at a time the library is hidden from the root by an overlay, in a mount namespace of that command's own that ends with it. The command line says
# what is missing; the window program opens all the same, and Play names the missing part in the
# missing-component window, after which the program goes on.
libdir="$root/usr/lib/x86_64-linux-gnu"
hidden="$run/without-gstreamer"
mkdir -p "$hidden"
for lib in "$libdir"/libgstreamer-1.0.so*; do
  [ -e "$lib" ] || fail "the desktop root has no libgstreamer-1.0 to hide"
  mknod "$hidden/$(basename "$lib")" c 0 0  # an overlay's mark for "not there"
done
# One process all the way (unshare, sh and chroot each run the next in their place): its PID is the program's.
without_gstreamer=(unshare -m sh -c 'mount -t overlay overlay -o "lowerdir=$1:$2" "$2" && shift 2 && exec "$@"' sh "$hidden" "$libdir")
set +e
play_out=$("${without_gstreamer[@]}" "${in_root[@]}" sh "$ipod_in_root/Tarvex/tarvex.sh" cli play 0 2>&1)
play_rc=$?
set -e
[ "$play_rc" -eq 1 ] && [ "$play_out" = "Songs cannot be played on this system: libgstreamer1.0-0 is missing." ] \
  || fail "tarvex-cli play without GStreamer (exit code $play_rc): $play_out"
echo "without GStreamer, tarvex-cli play says: $play_out"

# The song list shows its columns, and Enter plays the song at hand.
printf '[General]\r\nSelectedColumns=Title,Artist,Album,Genre,Length,\r\ndefaultSongAction=play\r\n' >"$mnt/Tarvex/tarvex.ini"
start_and_time "${without_gstreamer[@]}" "${in_root[@]}" DISPLAY="$display" sh "$ipod_in_root/Tarvex/tarvex.sh" >/dev/null \
  || fail "the window program without GStreamer did not show its playlists (log: $(tail -5 "$run/program.log"))"
export DISPLAY="$display"
window=$(xdotool search --all --onlyvisible --name "Tarvex $version - Playlists" 2>/dev/null | head -1 || true)
[ -n "$window" ] || fail "the main window cannot be found by xdotool"
# There is no window manager to give the window the keyboard.
xdotool windowfocus --sync "$window"
xdotool key Return  # opens <All Songs>, the playlist at hand
# A busy machine may take a while to show the songs: wait for the caption that names the playlist.
wait_for_window "Tarvex $version - <All Songs>" \
  || fail "Enter on the playlists did not open <All Songs> (log: $(tail -5 "$run/program.log"))"
xdotool key Home  # selects the first song
sleep 0.3
xdotool key Return  # and plays it
wait_for_window "System file missing" \
  || fail "Play without GStreamer did not open the missing-component window (log: $(tail -5 "$run/program.log"))"
/usr/bin/import -display "$display" -window root "$work/without-gstreamer-screenshot.png"
# The window closes (Escape, as "Exit" does once it is shown) and the program goes on.
missing=$(xdotool search --name "System file missing" 2>/dev/null | head -1 || true)
[ -n "$missing" ] || fail "the missing-component window cannot be found by xdotool"
xdotool windowfocus --sync "$missing"
xdotool key Escape
sleep 1
! xwininfo -display "$display" -name "System file missing" >/dev/null 2>&1 || fail "the missing-component window did not close"
kill -0 "$started" 2>/dev/null || fail "the program ended after the missing-component window closed"
xwininfo -display "$display" -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' \
  || fail "the main window went away after the missing-component window closed"
stop_program
rm -f "$mnt/Tarvex/tarvex.ini"
echo "without GStreamer the window program opened, and Play named the missing package: $work/without-gstreamer-screenshot.png"
