#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs
# bench_eingabefelder: a digit typed into a segmented date and time field
# until the next presented frame, with its time and its allocations per
# digit (flat figures; only the cell's text may allocate).
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_eingabefelder
exec "$BUILD/bench/bench_eingabefelder" --benchmark_min_time=0.5 "$@"
