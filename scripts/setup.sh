#!/usr/bin/env bash
# Installs what building and testing KVR Studio needs on Debian (run as root, or with sudo).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev qt6-svg-dev libqcustomplot-dev libqcustomplot2.1-qt6 libgl-dev
  libgtest-dev googletest
  clang libclang-rt-14-dev clang-format
  xvfb xauth fonts-liberation openbox x11-utils
  librsvg2-bin dpkg-dev file desktop-file-utils appstream bash-completion lintian
  libnetcdf-dev libhdf5-dev python3-netcdf4 python3-xarray
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
