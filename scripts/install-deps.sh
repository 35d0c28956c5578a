#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the demo need.
# Idempotent: quiet and quick when everything is already present.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # the fuzz build: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev python3 python3-websockets
  # formats
  nlohmann-json3-dev libpugixml-dev libtinygltf-dev libstb-dev libpng-dev zlib1g-dev
  # web, websockets, TLS, digests
  libcurl4-openssl-dev libssl-dev libboost-dev libboost-system-dev libcpp-httplib-dev
  # compression, archives, hashes, ids
  libbrotli-dev libzip-dev libxxhash-dev uuid-dev
  # text and cultures (locales-all: tests switch the C library to comma-decimal cultures)
  libicu-dev locales-all
  # logging
  libspdlog-dev libfmt-dev
  # math
  libglm-dev
  # rendering: OpenGL through EGL surfaceless (Mesa llvmpipe without a GPU), epoxy for loading
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libepoxy-dev
  # text: shaping and glyph rasterizing, and the font faces the font assets name
  libfreetype-dev libharfbuzz-dev fonts-dejavu-core fonts-dejavu-extra
  # audio: decoding (libsndfile) and the desktop output device (ALSA)
  libsndfile1-dev libasound2-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
