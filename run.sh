#!/usr/bin/env bash
# Installs what is missing (Debian packages), builds Tarvex into ./build and starts it on a demo
# iPod, which is made once under build/demo-ipod (remove that folder to get a fresh one).
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
install_packages

build=build
cmake -S . -B "$build" -G Ninja
cmake --build "$build"

demo="$build/demo-ipod"
if [ ! -e "$demo/iPod_Control/iTunes/iTunesDB" ]; then
  "$build/tools/make_demo_ipod" "$demo"
fi

# The window program starts here once it exists. The program's own folder decides where the iPod
# is, so it is copied into the demo iPod and started from there; a symbolic link would not do,
# because the running program's folder is the one the link points to (the build folder):
#   cp "$build/app/tarvex" "$demo/tarvex" && exec "$demo/tarvex"
cli="$build/cli/tarvex-cli"
if [ -x "$cli" ]; then
  "$cli" --ipod "$demo" info
  "$cli" --ipod "$demo" playlists
else
  echo "The command line front end ($cli) is being built; there is nothing to start yet."
  echo "The demo iPod is ready in $demo."
fi
