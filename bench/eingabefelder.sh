#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs
# bench_eingabefelder: a digit typed into a segmented date and time field
# until the next presented frame, with its time and its allocations per
# digit (flat figures; only the cell's text may allocate); and a typed
# search character matching the last item of combo boxes of 10^2 to 10^5
# items. The last line is "ratio <time per item at 10^5 / at 10^2>", which
# should be at most 1.5.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_eingabefelder
exec "$BUILD/bench/bench_eingabefelder" --benchmark_min_time=0.5 "$@"
