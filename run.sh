#!/usr/bin/env bash
# Installs what is missing (Debian packages), builds Tarvex into ./build and starts it on a demo
# iPod, which is made once under build/demo-ipod (remove that folder to get a fresh one).
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
install_packages

build=build
cmake -S . -B "$build" -G Ninja
# Only what this script starts: the window program, the command line and the demo tool. The tests,
# benchmarks and fuzz seeds are built by ./test.sh.
cmake --build "$build" --target tarvex tarvex-cli make_demo_ipod

demo="$build/demo-ipod"
if [ ! -e "$demo/iPod_Control/iTunes/iTunesDB" ]; then
  "$build/tools/make_demo_ipod" "$demo"
fi

# The program's own folder decides where the iPod is, so the window program is copied into the demo
# iPod and started from there; a symbolic link would not do, because the running program's folder
# would then be the one the link points to (the build folder).
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  mkdir -p "$demo/Tarvex"
  cp "$build/app/tarvex" "$demo/Tarvex/tarvex"
  exec "$demo/Tarvex/tarvex"
fi

echo "There is no display (DISPLAY and WAYLAND_DISPLAY are empty), so the window program cannot open."
echo "This is the demo iPod in $demo, as the command line front end shows it:"
echo
cli="$build/cli/tarvex-cli"
"$cli" --ipod "$demo" info
"$cli" --ipod "$demo" playlists
