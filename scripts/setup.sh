#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: installs only what is missing, and refreshes the package lists once when something is.
set -euo pipefail

packages=(
  # toolchain
  g++ clang cmake ninja-build pkg-config ccache python3
  # clang's sanitizer runtimes (the test build is clang's; apt leaves them out as a recommendation)
  libclang-rt-dev
  # a faster linker for the many test programs (the build falls back to lld or the default without it)
  mold
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the engine calls
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libfreetype-dev libjson-c-dev
  libpcre2-dev libutf8proc-dev libsodium-dev libzip-dev libbox2d-dev libogg-dev libvorbisidec-dev libcurl4-openssl-dev libmpg123-dev
  # build tools (never linked into the engine): the game data builder (catalogue, sound encoder,
  # sprite-font face) and the Ogg and MP3 fixture writer
  libtomlplusplus-dev libvorbis-dev libmp3lame-dev fonts-dejavu-core
  # window, input, audio and the OpenGL device
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
