#!/usr/bin/env bash
# Installs the Debian packages a command needs, when missing.
#
#   scripts/install-deps.sh        everything the builds and every test need
#   scripts/install-deps.sh demo   what the quick-start demo needs: a C++
#                                  compiler, CMake, and Ninja (or make)
set -euo pipefail
if [ "${1:-all}" = demo ]; then
  # Wherever they come from: a user who has them needs no root and no apt.
  if command -v cmake >/dev/null && { command -v ninja || command -v make; } >/dev/null &&
     { command -v c++ || command -v g++ || command -v clang++; } >/dev/null; then
    exit 0
  fi
  packages=(cmake ninja-build g++)
else
  packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
            mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
            wine wine32:i386 wine64 fonts-wine xvfb xauth x11-utils imagemagick
            dpkg-dev)
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
i386=false
for package in "${missing[@]}"; do [[ $package == *:i386 ]] && i386=true; done
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then sudo="sudo"; else
    echo "Please run as root:" \
      "$($i386 && echo "dpkg --add-architecture i386 && ")apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi
echo "Installing: ${missing[*]}"
if $i386; then $sudo dpkg --add-architecture i386; fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
