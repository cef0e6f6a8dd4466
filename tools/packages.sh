# Debian packages the build, the tests and the demo need; sourced by test.sh and run.sh.
TARVEX_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libgtest-dev
  qt6-base-dev libgstreamer1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  xvfb xauth imagemagick xdotool pulseaudio pulseaudio-utils libasound2-dev libasound2-plugins libpulse-dev
  gstreamer1.0-plugins-base-apps libtag1-dev sox lame fusefat fuse dosfstools python3 libgpod-dev
  patchelf debootstrap x11-utils mtools libxxhash-dev
  adwaita-icon-theme
  python3-mutagen gstreamer1.0-libav gstreamer1.0-tools
)

install_packages() {
  local missing=()
  for p in "${TARVEX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
