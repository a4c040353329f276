#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs bidi analysis
# plus script itemisation against FriBidi's bidi analysis on 1 MB of mixed
# paragraphs; the last line printed is "ratio <ours/fribidi>".
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZERANT_BENCH_BUILD:-$ROOT/build/bench}
cmake --preset release -B "$BUILD" -DZERANT_BENCH=ON >/dev/null
cmake --build "$BUILD" --target bench_bidi >/dev/null
exec "$BUILD/bench/bench_bidi" --benchmark_min_time=0.5 "$@"
