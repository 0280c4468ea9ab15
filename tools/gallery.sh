#!/usr/bin/env bash
# Takes the README's pictures (docs/*.png) in a window under a virtual display.
#   tools/gallery.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$(mktemp -d)
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
(cd "$out" && xvfb-run -a -s "-screen 0 1280x1024x24" "$OLDPWD/$build/app/shoe-runner" \
    --script "$OLDPWD/tools/gallery.scn" --fast)
for name in menu shop ad start run finish filing win; do
  cp "$out/$name.png" "docs/$name.png"
done
rm -rf "$out"
echo "gallery: docs/{menu,shop,ad,start,run,finish,win}.png"
