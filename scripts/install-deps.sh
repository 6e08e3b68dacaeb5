#!/usr/bin/env bash
# Brings a fresh Debian 12 machine up to everything the build and the tests need.
# Idempotent: it installs only what is missing and says what it does.
set -euo pipefail

packages=(
  # build
  cmake make g++ pkg-config ninja-build
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  zlib1g-dev libz-mingw-w64-dev
  libstb-dev libgtest-dev googletest libbenchmark-dev libcli11-dev nlohmann-json3-dev
  libpugixml-dev libpng-dev
  clang libclang-rt-14-dev
  # run and test under Wine
  wine wine32:i386 xvfb xdotool x11-utils imagemagick python3
  fonts-wqy-microhei fonts-dejavu-core
  # the chart `make bench` draws
  python3-matplotlib
)

say() { printf 'deps: %s\n' "$*"; }

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  say "all ${#packages[@]} packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  say "missing: ${missing[*]}"
  say "run 'make deps' as root (or install these with apt-get) first"
  exit 1
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  say "adding the i386 architecture (for wine32)"
  dpkg --add-architecture i386
fi

say "updating the package lists"
apt-get update -qq
say "installing: ${missing[*]}"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
say "done"
