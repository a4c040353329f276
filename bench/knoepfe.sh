#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs the button
# and tool-tip figures (no peer); each part is a function of its own.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"

# The tool-tip tick: a frame tick of the window's tool-tip service while a
# tip waits and while one shows, and the move from one tip to another (ns,
# allocations per call).
tooltip_takt() {
  baue_bench bench_tooltip
  "$BUILD/bench/bench_tooltip" --benchmark_min_time=0.2 "$@"
}

tooltip_takt "$@"
