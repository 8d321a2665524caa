#!/usr/bin/env bash
# Installs the Debian packages the build needs. As root it installs what is
# missing; otherwise it prints the one apt-get line to run and fails.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libcurl4-openssl-dev libssl-dev libcpp-httplib-dev libboost-dev
  nlohmann-json3-dev libpugixml-dev libglm-dev libcli11-dev
  libbullet-dev libpng-dev libturbojpeg0-dev libenet-dev
  redis-server redis-tools libhiredis-dev wrk nginx-light chromium
)
# systemd-analyze checks the servers' units (server/deploy).
packages+=(systemd)
# The desktop video recorder (FFmpeg's libraries) and desktop notifications.
packages+=(libavcodec-dev libavformat-dev libswscale-dev libavutil-dev libnotify-bin)
if [ "${BRINDLEWICK_RENDER:-OFF}" = "ON" ]; then
  packages+=(libsdl2-dev libepoxy-dev libopenal-dev libfreetype-dev libharfbuzz-dev
             libfribidi-dev libfontconfig-dev fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
             libunibreak-dev
             xvfb xauth libgl1-mesa-dri)
fi
# The browser build (scripts/build-web.sh): emscripten, and what builds the libraries from
# Debian's source packages and trims the CJK font.
if [ "${BRINDLEWICK_WEB:-OFF}" = "ON" ]; then
  packages+=(emscripten dpkg-dev tcl python3-fonttools fonts-noto-core fonts-noto-cjk chromium)
fi
# The fuzzers (scripts/fuzz.sh) need a clang with libFuzzer that compiles the engine.
if [ "${BRINDLEWICK_FUZZ:-OFF}" = "ON" ]; then packages+=(clang-16 libclang-rt-16-dev); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
