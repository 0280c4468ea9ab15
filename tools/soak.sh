#!/usr/bin/env bash
# The faulty-network soak: the autoplay bot plays LEVELS levels (default 200), buying upgrades,
# against config/flaky-network.toml with a save store on disk; then the store is read back and
# its invariants are checked: coins >= 0, the level and every closet tier in range, every upgrade
# price and level above zero. CI runs it on the sanitizer build: any report fails the run.
# Usage: tools/soak.sh BUILD_DIR [LEVELS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/soak.sh BUILD_DIR [LEVELS]}
levels=${2:-200}
exe="$build/app/shoe-runner"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$exe" --headless --autoplay --levels "$levels" --buy --seed 11 \
  --config config/flaky-network.toml --data-dir "$dir/data" >"$dir/bot.txt"
tail -n 1 "$dir/bot.txt"
played=$(grep -c '^level=' "$dir/bot.txt" || true)
if [ "$played" -ne "$levels" ]; then
  echo "soak: the bot played $played of $levels levels"
  exit 1
fi

printf 'dump store\n' >"$dir/dump.scn"
"$exe" --headless --data-dir "$dir/data" --script "$dir/dump.scn" >"$dir/store.txt"
# One line per key: {"key":"coin","type":"int","value":82}
awk '
  function fail(why) { print "soak: " why ": " $0; bad = 1 }
  match($0, /"key":"[^"]*"/) {
    key = substr($0, RSTART + 7, RLENGTH - 8)
    value = $0; sub(/.*"value":/, "", value); sub(/}.*/, "", value); value += 0
    if (key == "coin" && value < 0) fail("a negative balance")
    if (key == "level_general" && (value < 0 || value > 12)) fail("a level out of range")
    if ((key == "valuePrice" || key == "resellPrice" || key == "value") && value < 1)
      fail("an upgrade price or level below 1")
    if (key ~ /^closetshoe/) {
      split(substr(key, 11), bs, "_")
      if (bs[1] < 1 || bs[1] > 15 || bs[2] < 0 || bs[2] > 12 || value != 1)
        fail("a closet entry out of range")
    }
    seen[key] = 1
  }
  END {
    if (!seen["coin"] || !seen["level_general"]) { print "soak: the store lost its progress"; bad = 1 }
    exit bad
  }' "$dir/store.txt"
echo "soak: $levels levels on the faulty network; the store holds $(grep -c '"key"' "$dir/store.txt") keys, all in range"
