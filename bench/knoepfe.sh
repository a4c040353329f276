#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs the button
# and tool-tip figures (no peer); each part is a function of its own.
# Buttons on a window root: mouse records to Click, one thumb drag move in a
# scroll bar, and an arrow key in radio groups of 10 to 10,000 members, each
# with its allocations per call; the last line is "ratio <ns per member at
# 10,000 / at 10>" of the arrow key, which should stay at most 1.3.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"

# The tool-tip tick: a frame tick of the window's tool-tip service while a
# tip waits and while one shows, and the move from one tip to another (ns,
# allocations per call).
tooltip_takt() {
  baue_bench bench_tooltip
  "$BUILD/bench/bench_tooltip" --benchmark_min_time=0.2 "$@"
}

knoepfe() {
  baue_bench bench_knoepfe
  "$BUILD/bench/bench_knoepfe" --benchmark_min_time=0.5 "$@"
}

tooltip_takt "$@"
knoepfe "$@"
