#!/usr/bin/env bash
# The rich-text editor's benchmarks in one run: keystroke latency at 10, 100
# and 1,000 paragraphs and undo memory after 100 Backspaces in a 1 MB body
# (bench_rich_tippen), then reading a 10 MB
# RTF document against unrtf --text on the same file (goal: ratio <= 1.0);
# its "ratio" line is printed last.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3}
command -v unrtf >/dev/null || { echo "unrtf fehlt (apt-get install unrtf)" >&2; exit 1; }
baue_bench bench_rich_tippen
baue_bench bench_rich
"$BUILD/bench/bench_rich_tippen"
"$BUILD/bench/bench_rich"
