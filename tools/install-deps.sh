#!/usr/bin/env bash
# Installs the Debian packages the console needs to build and test; does nothing when all are present.
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra
  fonts-font-awesome
  libx11-dev libxext-dev libxfixes-dev libxrender-dev
  xvfb xserver-xephyr xauth x11-utils x11-xserver-utils xdotool xclip x11-xkb-utils
  openbox xfwm4 xfconf dbus-daemon dbus-session-bus-common fluxbox
  zlib1g-dev libjpeg-dev libpng-dev libssl-dev
  dante-server microsocks tinyproxy squid
  python3-pyftpdlib
  curl lftp  # the FTP backlog benchmark's references
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
