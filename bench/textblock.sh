#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs
# bench_textblock: 1,000 list-cell labels (10 to 60 characters, DejaVu Sans
# 14 px) and 500 calendar cells through Zelltext, measured, arranged and
# drawn cold and warm, against Pango and cairo laying out and drawing the
# same strings. The counters show the formatter calls and allocations of a
# warm frame and of a cell frame with new digits; the last line printed is
# "ratio <ours / Pango, cold>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_textblock
exec "$BUILD/bench/bench_textblock" --benchmark_min_time=0.5 "$@"
