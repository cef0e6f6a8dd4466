#!/usr/bin/env bash
# Installs what the build and the tests need (Debian packages), builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
# --fresh-root: the same run from a clean clone inside a new Debian 12 root (proves the install step).
if [ "${1:-}" = "--fresh-root" ]; then
  exec tools/fresh_root_test.sh
fi
source tools/packages.sh

# Each step's time, printed at the end.
step_times=()
started=$SECONDS
step_done() {
  step_times+=("$(printf '%-44s %5d s' "$1" $((SECONDS - started)))")
  started=$SECONDS
}
trap 'printf "test.sh: time of each step\n"; printf "  %s\n" "${step_times[@]}"' EXIT

install_packages
step_done "install packages"

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
step_done "build"

# The tests keep the sound server's cookie, GStreamer's registry and Qt's runtime folder inside
# their build folder.
use_test_home() {
  export HOME="$PWD/$1/test-home"
  export XDG_RUNTIME_DIR="$HOME/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}
use_test_home build
ctest --test-dir build --output-on-failure -j "$jobs"
step_done "tests"

# The same tests built with AddressSanitizer and UBSan, but for those labelled not-sanitized
# (they listen to real sound against the clock, read the program's linked libraries, or check no
# code of ours). tests/sanitizers/ holds the suppressions of leaks in libraries that are not ours.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
step_done "sanitizer build"
use_test_home build-sanitize
ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:strict_string_checks=1:detect_stack_use_after_return=1" \
LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE not-sanitized
step_done "tests under the sanitizers"

# The reader's fuzz target, built with clang and the sanitizers, run for a short bounded time.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_FUZZ_ONLY=ON
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz --output-on-failure
step_done "fuzz build and run"
