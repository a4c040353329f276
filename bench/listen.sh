#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and times the Fluent
# rows (no peer does this): frame times p50 and p99 of a pointer sweep over
# the realised rows of a list box and a tree view of 1,000 and 100,000
# items, with the row bindings recomputed and the theme lookups made per
# frame; the first frame of a combo box of 500 items opening, of a context
# menu of 30 entries and (from the window bench) of a message box. The last
# line is "ratio <p99 sweep frame at 100,000 items / at 1,000>" in the
# thread's CPU time (wall times are printed too), which should stay at most
# 1.3.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_fenster
"$BUILD/bench/bench_fenster" --benchmark_filter=ZeigeAsyncBisBild --benchmark_min_time=0.2
baue_bench bench_listen
exec "$BUILD/bench/bench_listen" "$@"
