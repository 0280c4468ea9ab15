#!/usr/bin/env bash
# Takes the README's gallery (docs/gallery/): every screen of the three scenes, as the gallery
# scripts (tests/gallery/*.scn) play them, in a window of 540 x 960 and of 1080 x 1920 under a
# virtual display, and in the browser page of a 390 x 844 phone at 3 pixels to the point in
# headless Chromium. The same build gives the same pictures, byte for byte.
#   tools/gallery.sh [BUILD_DIR [BROWSER_SITE_DIR]]     (default: build, build-web/site)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
site=${2:-build-web/site}
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
for size in 540x960 1080x1920; do
  out=$(mktemp -d)
  for script in tests/gallery/*.scn; do
    (cd "$out" && xvfb-run -a -s "-screen 0 1100x1940x24" "$root/$build/app/shoe-runner" \
      --script "$root/$script" --fast --mute --window "$size" >/dev/null)
  done
  mkdir -p "docs/gallery/$size"
  for png in "$out"/*.png; do
    cp "$png" "docs/gallery/$size/$(basename "$png")"
    echo "gallery: docs/gallery/$size/$(basename "$png")"
  done
  rm -rf "$out"
done
python3 tools/gallery_web.py --site "$site" --out docs/gallery/phone
