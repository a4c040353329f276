#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs the menu
# figures (no peer): a context menu of 10 to 1,000 entries from opening to
# its first presented frame, and hovering down a chain of 32 submenus. The
# last line printed is "ratio <time per entry at 1,000 / at 10>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_menues
exec "$BUILD/bench/bench_menues" --benchmark_min_time=0.2 "$@"
