#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing) and builds it.
# Usage: scripts/setup.sh [build-dir] [build-type]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake ninja-build g++ pkg-config dpkg-dev desktop-file-utils
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev fonts-dejavu-core
  dbus-daemon dbus-bin
  libmodbus-dev
  libgtest-dev libgmock-dev
  python3 python3-dbus python3-gi python3-openpyxl
  libzip-dev libpugixml-dev libxlsxwriter-dev
  clang libclang-rt-14-dev llvm libdbus-1-dev
  dante-server libnss-wrapper
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  # dante-server's install would start the system relay (its default configuration is
  # incomplete, so the start fails); the tests run a relay of their own. Service starts are
  # refused during the install unless the system already has its own rule for that.
  policy=""
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    policy=/usr/sbin/policy-rc.d
    trap '$SUDO rm -f "$policy"' EXIT
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
  fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
  [ -z "$policy" ] || { $SUDO rm -f "$policy"; trap - EXIT; }
  if [ -d /run/systemd/system ] && systemctl is-enabled --quiet danted 2>/dev/null; then
    $SUDO systemctl disable --now danted >/dev/null 2>&1 || true
  fi
fi

BUILD_DIR=${1:-build}
BUILD_TYPE=${2:-RelWithDebInfo}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
