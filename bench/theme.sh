#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and times the Fluent
# theme factory: both default themes, a cache miss, a hit and the fast path,
# a theme's memory, and a border ring redrawn at an unchanged size. No other
# program does this job; the last line printed is
# "ratio <build of both default themes / 5 ms>", which must stay below 1.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_theme
exec "$BUILD/bench/bench_theme" --benchmark_min_time=0.3 "$@"
