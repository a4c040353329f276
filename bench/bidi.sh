#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs bidi analysis
# plus script itemisation against FriBidi's bidi analysis on 1 MB of mixed
# paragraphs; the last line printed is "ratio <ours/fribidi>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_bidi
exec "$BUILD/bench/bench_bidi" --benchmark_min_time=0.5 "$@"
