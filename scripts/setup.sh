#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (as root, or
# with sudo). Does nothing for packages that are already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libjpeg62-turbo-dev libjpeg-turbo-progs libexif-dev zlib1g-dev
  libexiv2-dev liblcms2-dev libimage-exiftool-perl
  libgtest-dev libgmock-dev libbenchmark-dev
  libhwy-dev libtbb-dev
  qt6-base-dev qt6-translations-l10n fonts-ipafont-gothic
  libqt6svg6 qt6-wayland
  xvfb xauth xdotool x11-apps imagemagick
  clang libclang-rt-14-dev clang-format-14 clang-tidy-14
  desktop-file-utils appstream
  dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # Recommends would pull in a GTK theme that changes the look of the dialogs.
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
