#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs, in one run,
# the host core's hot paths against their peers: full-frame and caret-sized
# pixel copies and red/blue swaps against pixman, the wake-up of the poll
# loop by a post from another thread against GLib's g_main_context_invoke,
# and a caret-blink frame of a 1280 x 800 window against a full repaint (with
# allocations per frame). Prints a ratio per case, the caret frame's share of
# a full repaint, and last "ratio <worst of the peer ratios>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_host_kern
exec "$BUILD/bench/bench_host_kern" --benchmark_min_time=0.5 --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true "$@"
