#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need.
# Asks dpkg first; touches apt only when something is missing, so a second run installs nothing.
set -euo pipefail

PACKAGES=(g++ cmake ninja-build pkg-config libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri
  libpng-dev libjpeg-dev zlib1g-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra libbox2d-dev libcgal-dev
  libtinyxml-dev libsimpleini-dev libboost-filesystem-dev libvorbis-dev libcurl4-openssl-dev
  libzip-dev libsodium-dev zipcmp zipmerge ziptool libboost-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  xfonts-base xdotool x11-utils mesa-utils clang clang-tidy libclang-rt-14-dev
  lld ccache python3)
# clang-tidy runs scripts/long-functions.sh (scripts/test.sh).
# python3 runs the loopback web server of the online tests (tests/support/web_server.py).
# lld links the programs (the CMake files pick mold or lld when present); ccache is used
# when present. Neither is required: the build falls back to ld and plain compiles.

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$p")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "install-deps: missing ${missing[*]}" >&2
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${PACKAGES[@]}"
