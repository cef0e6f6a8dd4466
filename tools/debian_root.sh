# Makes a Debian 12 root with debootstrap (minbase); sourced by the portable check's desktop root and
# by the fresh-root test run, so both make their roots the same way.
# make_debian_root ROOT LOG [PACKAGE...] makes ROOT.partial; the caller checks it and moves it into
# place. Downloaded packages are kept in ROOT.debs, so a later root downloads only what is new.
make_debian_root() {
  local root="$1" log="$2"
  shift 2
  local mirror="${TARVEX_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
  # Never delete through a mount (a run that was killed may have left /dev or /proc mounted inside).
  if grep -q " $(realpath -m "$root")[/.]" /proc/mounts; then
    echo "debian_root: something is still mounted inside $root; unmount it first" >&2
    return 1
  fi
  command -v debootstrap >/dev/null || { echo "debian_root: debootstrap is not installed (tools/packages.sh)" >&2; return 1; }
  [ "$(id -u)" -eq 0 ] || { echo "debian_root: making a Debian root with debootstrap needs root" >&2; return 1; }
  mkdir -p "$(dirname "$root")" "$root.debs"
  rm -rf --one-file-system "$root.partial"
  local include=()
  [ $# -eq 0 ] || include=("--include=$(IFS=,; echo "$*")")
  if ! debootstrap --variant=minbase --cache-dir="$root.debs" "${include[@]}" bookworm "$root.partial" "$mirror" \
       > "$log" 2>&1; then
    echo "debian_root: debootstrap failed (see $log); last lines:" >&2
    tail -n 15 "$log" >&2
    return 1
  fi
}
