#!/usr/bin/env bash
# Runs each fuzz target of `make fuzz` for SECONDS (default 60) from its seeds in fuzz/corpus/.
# Fails on a crash, a sanitizer report or a broken check; the input that did it is left as
# build-fuzz/fuzz/<target>-crash-* (replay: build-fuzz/fuzz/<target> FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}
status=0
for target in fuzz_config fuzz_content fuzz_scenario fuzz_store fuzz_model; do
  # fuzz_model is built only where the window's drawing is (tinygltf).
  if [ "$target" = fuzz_model ] && [ ! -x "$build/fuzz/$target" ]; then
    echo "== $target: not built (no window front end in $build)"
    continue
  fi
  seeds="fuzz/corpus/${target#fuzz_}"
  work="$build/fuzz/corpus-${target#fuzz_}"  # grows across runs; the seeds stay as they are
  log="$build/fuzz/$target.log"
  mkdir -p "$work"
  echo "== $target: $seconds s"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$build/fuzz/$target-" "$work" "$seeds" >"$log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$log" || true
  else
    status=1
    echo "$target FAILED; the end of $log:"
    tail -n 60 "$log"
  fi
done
exit $status
