#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs the UTF-8 ->
# UTF-16 comparison with iconv; the last line printed is "ratio <ours/iconv>".
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZERANT_BENCH_BUILD:-$ROOT/build/bench}
cmake --preset release -B "$BUILD" -DZERANT_BENCH=ON >/dev/null
cmake --build "$BUILD" --target bench_utf >/dev/null
exec "$BUILD/bench/bench_utf" --benchmark_min_time=0.5 "$@"
