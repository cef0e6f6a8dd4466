#!/usr/bin/env bash
# Installs what the build and the tests need (Debian packages), builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
# --fresh-root: the same run from a clean clone inside a new Debian 12 root (proves the install step).
if [ "${1:-}" = "--fresh-root" ]; then
  exec tools/fresh_root_test.sh
fi
source tools/packages.sh
install_packages

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

# The tests keep the sound server's cookie, GStreamer's registry and Qt's runtime folder inside the build.
export HOME="$PWD/build/test-home"
export XDG_RUNTIME_DIR="$HOME/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
ctest --test-dir build --output-on-failure -j "$jobs"

# The reader's fuzz target, built with clang and the sanitizers, run for a short bounded time.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_FUZZ_ONLY=ON
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz --output-on-failure
