#!/bin/bash
# Runs every libFuzzer target of a fuzz build for a bounded time, all at once, from the seed corpus.
# usage: run_fuzzers.sh BUILD_DIR CORPUS_ROOT SECONDS
# Each target qv_fuzz_NAME reads CORPUS_ROOT/NAME (never written) and grows a scratch copy in BUILD_DIR.
set -uo pipefail
dir=$1 corpus=$2 seconds=$3
bins=$(find "$dir/tests/fuzz" -maxdepth 1 -type f -name 'qv_fuzz_*' -perm -u+x | sort)
[ -n "$bins" ] || { echo "no fuzz targets in $dir/tests/fuzz"; exit 1; }
pids=() names=()
for bin in $bins; do
  name=${bin##*/qv_fuzz_}
  work="$dir/fuzz-work/$name"
  mkdir -p "$work" "$dir/fuzz-artifacts"
  seeds="$corpus/$name"
  [ -d "$seeds" ] || seeds=""
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/fuzz-artifacts/$name-" "$work" $seeds >"$dir/fuzz-$name.log" 2>&1 &
  pids+=($!) names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz-$name.log" | grep -o '[0-9]*$')
    echo "fuzz $name: PASS (${runs:-?} runs in ${seconds}s)"
  else
    echo "fuzz $name: FAIL; log $dir/fuzz-$name.log, inputs in $dir/fuzz-artifacts/"
    tail -n 60 "$dir/fuzz-$name.log"
    failed=1
  fi
done
exit $failed
