#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, and nothing else.
# Quiet and quick when everything is there already, so every make target can call it.
set -euo pipefail

packages=(
  build-essential cmake
  qt6-base-dev qt6-serialport-dev qt6-svg-dev libxcb1-dev
  # ELF firmware input (korvex-mkimage); pkg-config finds it
  libelf-dev pkgconf
  # the firmware tests build a small ELF executable and object with as and ld
  binutils
  fonts-inconsolata fonts-dejavu-core
  # make package: dpkg-shlibdeps (dpkg-dev, which needs file), the launchers' checks, and man to
  # check the manual pages as installed
  dpkg-dev file desktop-file-utils appstream man-db
  # the package test's check against Debian's conventions
  lintian
  # a virtual serial line from another program, as docs/serial-ports.md's example makes one
  socat
  # a serial server on the network (raw TCP and RFC 2217), which the network line tests put in front of the simulator
  ser2net
  # signed releases: Ed25519 and BLAKE2b through libsodium; the tests sign with Debian's minisign
  libsodium-dev minisign
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages: ${missing[*]}; run as root (or install them) first." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
