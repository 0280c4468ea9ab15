#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, only those missing;
# with the argument "fuzz" also those of the fuzz targets, with "web" those of the browser build
# and its tests (emscripten, Chromium).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsqlite3-dev libcli11-dev libtomlplusplus-dev
  libsdl2-dev libgl-dev libgl1-mesa-dri libimgui-dev libstb-dev libglm-dev libtinygltf-dev
  fonts-dejavu-core
  xvfb xauth clang-format
)
# `install-deps.sh fuzz`: what `make fuzz` needs on top (clang and its libFuzzer runtime).
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-dev)
fi
# `install-deps.sh web`: the browser build, its bundle and their tests (make web, make test):
# brotli and Debian's nginx with its brotli_static module serve the bundle as a host would.
if [ "${1:-}" = web ]; then
  packages+=(emscripten chromium python3 brotli nginx libnginx-mod-http-brotli-static
             nlohmann-json3-dev)
fi
# `install-deps.sh lighthouse`: Node's package manager for the pinned Lighthouse (make lighthouse).
if [ "${1:-}" = lighthouse ]; then
  packages+=(chromium nginx libnginx-mod-http-brotli-static brotli)
  # A Node.js from elsewhere may bring its own npm; Debian's is installed only when none is there.
  if ! command -v npm >/dev/null; then packages+=(nodejs npm); fi
fi
# `install-deps.sh dist`: the package (make dist): CPack's dependency scan, the man page from
# --help, the AppStream check.
if [ "${1:-}" = dist ]; then
  packages+=(dpkg-dev help2man appstream file)
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
