#!/usr/bin/env bash
# Makes the portable program folder Tarvex/ that travels on the iPod: tarvex, tarvex-cli, the
# launcher tarvex.sh, qt.conf, a desktop entry, the player module (lib/tarvex/), and under lib/ and
# plugins/ the libraries and Qt plug-ins that a stock Linux desktop cannot be relied on to have in
# the version we built against.
# Usage: tools/make_portable.sh [build folder] [output folder]   (default: build build/Tarvex)
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-build}")"
out="$(realpath -m "${2:-$build/Tarvex}")"

# TARVEX_NO_BUILD=1: the programs are built already (the test that checks the folder runs inside a build).
[ -n "${TARVEX_NO_BUILD:-}" ] || cmake --build "$build" --target tarvex tarvex-cli tarvex_player

qtplugins="$(/usr/lib/qt6/bin/qtpaths6 --query QT_INSTALL_PLUGINS)"
# The plug-ins the program uses: X11 (Wayland desktops run it through XWayland) with its GL
# integrations, image formats, input methods, TLS for downloads.
plugins=(
  platforms/libqxcb.so
  xcbglintegrations/libqxcb-glx-integration.so xcbglintegrations/libqxcb-egl-integration.so
  imageformats/libqgif.so imageformats/libqico.so imageformats/libqjpeg.so
  platforminputcontexts/libcomposeplatforminputcontextplugin.so
  platforminputcontexts/libibusplatforminputcontextplugin.so
  tls/libqopensslbackend.so tls/libqcertonlybackend.so
)
for extra in platforms/libqwayland-generic.so wayland-shell-integration wayland-decoration-client \
             wayland-graphics-integration-client; do
  [ -e "$qtplugins/$extra" ] && plugins+=("$extra")  # Wayland, where the build machine has it
done

# Libraries every desktop has, taken from the system: the C and C++ run-time, X11 and xcb, Wayland,
# fontconfig and freetype (with harfbuzz and libpng), GL, GLib and D-Bus, GStreamer, PulseAudio and
# ALSA, OpenSSL, and the compression and system libraries under them. Everything else is carried.
system_library() {
  case "$1" in
    ld-linux*|libc.so*|libm.so*|libdl.so*|libpthread.so*|librt.so*|libresolv.so*|libutil.so*) return 0 ;;
    libstdc++.so*|libgcc_s.so*|libatomic.so*) return 0 ;;
    # The xcb utility libraries are missing from many desktops, and their sonames differ: carried.
    libxcb-icccm.so*|libxcb-image.so*|libxcb-keysyms.so*|libxcb-render-util.so*|libxcb-util.so*|libxcb-cursor.so*) return 1 ;;
    libX11*|libXau*|libXdmcp*|libXext*|libXfixes*|libXrender*|libXi.so*|libSM.so*|libICE.so*|libxcb*|libxkbcommon*) return 0 ;;
    libwayland-*) return 0 ;;
    libfontconfig*|libfreetype*|libexpat*|libharfbuzz*|libgraphite2*|libpng16*) return 0 ;;
    libGL*|libEGL*|libOpenGL*|libGLX*|libGLdispatch*|libdrm*|libgbm*) return 0 ;;
    libglib-2.0*|libgobject-2.0*|libgio-2.0*|libgmodule-2.0*|libgthread-2.0*|libffi*|libpcre2-8*|libdbus-1*) return 0 ;;
    libgst*|liborc-*|libdw.so*|libelf.so*|libunwind*|libgudev*|libpulse*|libasound*|libsndfile*|libFLAC*|libogg*|libvorbis*|libopus*|libmpg123*|libmp3lame*|libasyncns*) return 0 ;;
    libssl.so*|libcrypto.so*) return 0 ;;
    libz.so*|libzstd*|liblzma*|libbz2*|liblz4*|libbrotli*) return 0 ;;
    libsystemd*|libudev*|libselinux*|libmount*|libblkid*|libcap.so*|libgcrypt*|libgpg-error*|libuuid*|libmd.so*|libbsd*) return 0 ;;
    libgssapi_krb5*|libkrb5*|libk5crypto*|libcom_err*|libkeyutils*) return 0 ;;
  esac
  return 1
}

rm -rf "$out"
mkdir -p "$out/lib/tarvex" "$out/plugins"
# Copies of our programs and the player module without their debugging information.
for program in app/tarvex cli/tarvex-cli; do
  strip --strip-debug -o "$out/$(basename "$program")" "$build/$program"
done
strip --strip-debug -o "$out/lib/tarvex/libtarvex-player.so" "$build/lib/tarvex/libtarvex-player.so"
for plugin in "${plugins[@]}"; do
  if [ -d "$qtplugins/$plugin" ]; then
    mkdir -p "$out/plugins/$plugin" && cp -L "$qtplugins/$plugin"/*.so "$out/plugins/$plugin/"
  else
    mkdir -p "$out/plugins/$(dirname "$plugin")" && cp -L "$qtplugins/$plugin" "$out/plugins/$plugin"
  fi
done

# Every library the programs and plug-ins load, whole dependency tree, as ldd resolves it here.
mapfile -t elves < <(find "$out" -type f \( -name 'tarvex' -o -name 'tarvex-cli' -o -name '*.so' \))
ldd "${elves[@]}" 2>/dev/null | awk '$2 == "=>" && $3 ~ /^\// {print $1, $3}' | sort -u |
while read -r soname path; do
  system_library "$soname" && continue
  [ -e "$out/lib/$soname" ] || cp -L "$path" "$out/lib/$soname"
done
# Everything must resolve here, or the folder would lack it elsewhere too.
missing=$(ldd "${elves[@]}" 2>/dev/null | grep 'not found' || true)
if [ -n "$missing" ]; then
  echo "make_portable: unresolved libraries on this machine:" >&2
  echo "$missing" >&2
  exit 1
fi

# Each file finds the carried libraries through its RUNPATH, relative to where it lies.
for program in "$out/tarvex" "$out/tarvex-cli"; do patchelf --set-rpath '$ORIGIN/lib' "$program"; done
find "$out/lib" -maxdepth 1 -type f | while read -r library; do patchelf --set-rpath '$ORIGIN' "$library"; done
patchelf --set-rpath '$ORIGIN/..' "$out/lib/tarvex/libtarvex-player.so"
find "$out/plugins" -name '*.so' | while read -r plugin; do patchelf --set-rpath '$ORIGIN/../../lib' "$plugin"; done

install -m 755 "$src/portable/tarvex.sh" "$out/tarvex.sh"
install -m 644 "$src/portable/qt.conf" "$src/portable/Tarvex.desktop" "$out/"
echo "$out: $(du -sh "$out" | cut -f1), $(find "$out/lib" -maxdepth 1 -type f | wc -l) libraries carried"
