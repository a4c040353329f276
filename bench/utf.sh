#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs the UTF-8 ->
# UTF-16 comparison with iconv; the last line printed is "ratio <ours/iconv>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_utf
exec "$BUILD/bench/bench_utf" --benchmark_min_time=0.5 "$@"
