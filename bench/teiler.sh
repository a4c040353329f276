#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs the grid
# splitter's live drag step over grids of 3, 30 and 300 columns up to the
# next frame (no peer). Last line: ratio of the time per column at 300 to
# the time per column at 3 (the step should not grow faster than the grid).
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"

baue_bench bench_teiler
"$BUILD/bench/bench_teiler" --benchmark_min_time=0.2 --benchmark_format=csv "$@" | tee /dev/stderr |
  awk -F, '/^"BM_Teiler_Zug\/3"/ { drei = $3 / 3 } /^"BM_Teiler_Zug\/300"/ { dreihundert = $3 / 300 }
    END { if (drei > 0) printf "ratio %.2f\n", dreihundert / drei }'
