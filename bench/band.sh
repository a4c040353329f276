#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs the ribbon
# figures (no peer): the group bar's width sweep with 8, 16, 32 and 64 groups
# of five buttons, one frame per width. The last line printed is
# "ratio <time per group and step at 64 groups / at 8>", at most 1.5.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_band
exec "$BUILD/bench/bench_band" --benchmark_min_time=0.2 "$@"
