#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and times the
# questions the accessibility snapshot asks of the peers (every element's
# role; name, help text, state, patterns, level and position in a set of
# those with a role) over a window with a control of every family that has
# peers, a list of 100 and of 10,000 rows, the list virtualised and a tree
# of as many rows, and over all elements of the mail client's main window
# with the sample mailbox. The last line is "ratio <ns per node at 10,000 rows / at
# 100>", which should stay at most 1.3.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_peers
exec "$BUILD/bench/bench_peers" --benchmark_min_time=0.5 "$@"
