#!/usr/bin/env bash
# Installs everything the build, the tests, the demo and the package check
# (tools/check-package.sh) need on a fresh Debian machine. Run as root. Safe to run again.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh must run as root (it uses apt-get)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config ccache \
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqt5websockets5-dev \
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-websockets-dev \
  libgl-dev libxkbcommon-dev \
  mosquitto libmosquitto-dev python3-websockets openssl \
  at-spi2-core python3-pyatspi \
  libhidapi-dev libbenchmark-dev \
  xvfb xauth fonts-dejavu-core \
  clang libclang-rt-14-dev \
  dpkg-dev file lintian desktop-file-utils appstream xdotool jq
