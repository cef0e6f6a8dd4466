#!/bin/sh
# Starts Tarvex from the folder this script lies in: sh /media/USER/IPOD/Tarvex/tarvex.sh
# "sh tarvex.sh cli COMMAND..." runs the command line tarvex-cli instead of the window program.
#
# Desktops mount a FAT drive such as an iPod with "showexec", so no program on it may be run
# directly; the system's dynamic loader still runs it. The program finds its own folder either way,
# and with it the iPod and its settings.
set -eu

here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd -P)
program="$here/tarvex"
if [ "${1:-}" = cli ]; then
    shift
    program="$here/tarvex-cli"
fi

if [ ! -f "$program" ]; then
    echo "tarvex.sh: $program is missing; copy the whole Tarvex folder." >&2
    exit 127
fi
if [ -x "$program" ]; then
    exec "$program" "$@"
fi

# The x86-64 ABI fixes the loader's path; some systems keep it under /lib or /usr/lib only.
for loader in /lib64/ld-linux-x86-64.so.2 /lib/x86_64-linux-gnu/ld-linux-x86-64.so.2 \
              /usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2 /usr/lib64/ld-linux-x86-64.so.2; do
    if [ -f "$loader" ]; then
        exec "$loader" "$program" "$@"
    fi
done
echo "tarvex.sh: the system's dynamic loader for x86-64 programs was not found." >&2
exit 127
