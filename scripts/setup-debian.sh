#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, on Debian 12, every package that building, running and testing the
# tool needs and that this machine lacks. Safe to run again: it installs only
# what is missing.
set -euo pipefail

packages=(
  # build; ccache keeps compiled files across build folders and clones, lld links faster
  cmake g++ pkg-config ccache lld
  qt6-base-dev qt6-serialport-dev libsimpleini-dev
  # lupdate, which keeps the translation catalogue (i18n/) up to date
  qt6-l10n-tools qt6-tools-dev
  # the trend's charts (the Qt 6 build of QCustomPlot)
  libqcustomplot-dev
  # the support bundle's zip
  libarchive-dev
  libgtest-dev libgmock-dev
  # the independent Modbus peers of the end-to-end tests and benchmarks
  socat python3-pymodbus python3-serial python3-serial-asyncio libmodbus-dev
  # the reference master the tool benchmark measures the polling tool against
  mbpoll
  # running the window without a desktop, and looking at it
  xvfb xauth xdotool imagemagick fonts-dejavu-core
  # the face the window's layout was measured with
  fonts-liberation2
  # the Windows-only platform pieces: cross compiler, and wine to run them
  g++-mingw-w64-x86-64-posix wine wine64
  # the Debian package (scripts/package.sh), its desktop entry, metainfo and policy checked
  dpkg-dev desktop-file-utils appstream lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
