#!/usr/bin/env bash
# Installs every Debian package Vantrel needs (only what is missing), then
# configures and builds it in build/. Safe to run again: each step is
# skipped when already done. Usage: scripts/setup.sh [--no-build]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-webengine-dev
  libqt6webenginecore6-bin libqt6webengine6-data
  libqt6opengl6-dev qt6-qpa-plugins
  libsqlite3-dev libcurl4-openssl-dev libcurl3-gnutls libxml2-dev zlib1g-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libpugixml-dev
  clang clang-format libclang-rt-14-dev
  clang-format-14 clang-tidy-14
  fonts-wqy-microhei
  xvfb xauth x11-utils x11-apps xdotool openbox python3
  shellcheck
  desktop-file-utils appstream
  libsecret-1-dev
  # The sync tests: a private D-Bus session with GNOME Keyring for the secret
  # store, and PHP for the FreshRSS server (tests/sync, DEVELOPERS.md).
  dbus gnome-keyring
  php-cli php-curl php-xml php-mbstring php-intl php-zip php-sqlite3 php-gmp
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "${1:-}" = "--no-build" ] && exit 0

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j "$(nproc)"
