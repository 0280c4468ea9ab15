#!/usr/bin/env bash
# Runs the game: in a window when a display is there, otherwise the headless autoplay bot.
set -euo pipefail
build=${1:-build}
exe="$build/app/shoe-runner"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && "$exe" --has-window >/dev/null 2>&1; then
  exec "$exe"
fi
echo "make play: no display found, running the headless autoplay bot instead (15 levels)"
exec "$exe" --headless --autoplay --levels 15 --fresh
