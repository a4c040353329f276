#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and times each
# frame's update of a window's accessibility tree (rebuild and comparison):
# the mail client's main window with the sample mailbox idle, with the
# search field's caret blinking, under a pointer sweep over the message rows
# and after the read state of each shown message (up to 100) changed, and
# windows of 1,000 and 10,000 nodes
# with allocations per frame. The last line is "ratio <time per node at
# 10,000 / at 1,000>", which should stay at most 1.3.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_barrierebaum
exec "$BUILD/bench/bench_barrierebaum" --benchmark_min_time=0.5 "$@"
