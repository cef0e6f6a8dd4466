#!/usr/bin/env bash
# Makes (once) a minimal Debian 12 root that has what a stock Linux desktop has for a program like
# ours (the C and C++ run-time, X11/xcb, Wayland client, fonts, GL, GLib, D-Bus, GStreamer with its
# MP3 decoder, PulseAudio and ALSA clients, OpenSSL) but no Qt, no TagLib and no build tools.
# Usage: desktop_root.sh ROOT   -- the root is kept there and reused while its package list stays.
set -euo pipefail
root="$1"
packages=(
  libstdc++6 libgcc-s1
  libx11-6 libx11-xcb1 libxcb1 libxcb-randr0 libxcb-render0 libxcb-shape0 libxcb-shm0 libxcb-sync1
  libxcb-xfixes0 libxcb-xkb1 libxcb-xinput0 libxcb-glx0 libxkbcommon0 libxkbcommon-x11-0 libxext6
  libxrender1 libsm6 libice6
  libwayland-client0 libwayland-cursor0 libwayland-egl1
  libfontconfig1 libfreetype6 fonts-dejavu-core libharfbuzz0b libpng16-16
  libgl1 libegl1 libopengl0 libglx0
  libglib2.0-0 libdbus-1-3 dbus-x11
  libgstreamer1.0-0 libgstreamer-gl1.0-0 gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libpulse0 libasound2 libssl3 ca-certificates libbrotli1 libzstd1 libgssapi-krb5-2
)
stamp="$root/.tarvex-desktop-root"
wanted="bookworm minbase ${packages[*]}"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  exit 0
fi

source "$(dirname "$0")/../../tools/debian_root.sh"
echo "desktop_root: making the Debian 12 desktop root in $root (once; a few minutes)" >&2
make_debian_root "$root" "$root.debootstrap.log" "${packages[@]}"
# GStreamer's good plug-ins bring TagLib for one plug-in of theirs; a desktop without it must do,
# so it goes (GStreamer then merely skips that plug-in).
chroot "$root.partial" dpkg --remove --force-depends libtag1v5 libtag1v5-vanilla >>"$root.debootstrap.log" 2>&1 \
  || { echo "desktop_root: TagLib could not be removed from the root" >&2; exit 1; }
# The root is a desktop's libraries, not a build machine: nothing of Qt, TagLib or a compiler.
for forbidden in 'libQt6*' 'libtag.so*' 'gcc' 'g++' 'cc1plus' 'cmake' 'ld'; do
  if [ -n "$(find "$root.partial" -name "$forbidden" \( -type f -o -type l \) -print -quit)" ]; then
    echo "desktop_root: the root unexpectedly holds $forbidden" >&2
    exit 1
  fi
done
rm -rf --one-file-system "$root"
mv "$root.partial" "$root"
echo "$wanted" > "$stamp"
