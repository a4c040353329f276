#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and times buttons on
# a window root: mouse records to Click, one thumb drag move in a scroll
# bar, and an arrow key in radio groups of 10 to 10,000 members, each with
# its allocations per call. No peer exists; the last line is "ratio <ns per
# member at 10,000 / at 10>" of the arrow key, which should stay at most 1.3.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_knoepfe
exec "$BUILD/bench/bench_knoepfe" --benchmark_min_time=0.5 "$@"
