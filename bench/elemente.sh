#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs the item
# model at 10^3 to 10^6 items (no peer): Add and Remove at random places
# through a selector, selecting all of 10^6, a Shift+click range of 10^5,
# and the row-height store's Oben and IndexBei after a random Setze beside a
# Fenwick tree. The last line printed is "ratio <time per change at 10^6 /
# at 10^3>", in CPU time, each the median of five repetitions, so neither the
# other work on a loaded machine nor one slow round decides it.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_elemente
exec "$BUILD/bench/bench_elemente" --benchmark_min_time=0.2 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true "$@"
