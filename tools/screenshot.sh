#!/usr/bin/env bash
# Makes docs/screenshot.png and docs/options.png: the window program on the demo iPod and its
# Options window, in a virtual X server, as a GNOME desktop shows them (its icon theme, Adwaita).
# Usage: tools/screenshot.sh [build folder] (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target tarvex make_demo_ipod

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/tools/make_demo_ipod" "$work/ipod" >/dev/null
mkdir -p "$work/ipod/Tarvex"
cp "$build/app/tarvex" "$work/ipod/Tarvex/tarvex"
# Show the playlists in the details mode for the picture.
printf '[General]\ndefaultExtractFolder=/home/demo/Music/\nplayListsView=columns\nSelectedColumns=Title,Artist,Album,Genre,Length,Filesize,\nColumnWidths=150,100,100,100,50,100,60,100,100,100,\ndefaultPlaylistAction=view\ndefaultSongAction=play\nallowRemoteAccess=False\ncreateITunesImportFiles=True\n' \
  > "$work/ipod/Tarvex/tarvex.ini"

export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$HOME"
export XDG_CURRENT_DESKTOP=GNOME
# A desktop has a sound server: without one the program would first say it cannot open the mixer.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
  -L "module-null-sink sink_name=nullsink" -L module-native-protocol-unix -L module-always-sink \
  2>"$work/pulse.log" &
pulse_pid=$!
trap 'kill "$pulse_pid" 2>/dev/null; wait "$pulse_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "the sound server did not start: $(tail -3 "$work/pulse.log")" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1/ipod/Tarvex/tarvex" & pid=$!
  sleep 4
  /usr/bin/import -window root "$1/shot.png"
  # Tools > Options... from the keyboard, then the Options window alone.
  xdotool search --sync --name "^Tarvex 1" windowfocus --sync
  xdotool key --delay 300 alt+t o
  sleep 2
  /usr/bin/import -window "$(timeout 10 xdotool search --sync --name "Tarvex - Options" | head -1)" "$1/options.png"
  kill "$pid"
' _ "$work"
# The window sits in the middle of the screen; keep it and a small margin.
/usr/bin/convert "$work/shot.png" -trim +repage -bordercolor black -border 0 docs/screenshot.png
cp "$work/options.png" docs/options.png
echo "docs/screenshot.png and docs/options.png written"
