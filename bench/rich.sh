#!/usr/bin/env bash
# The rich-text editor's benchmarks in one run. Last part: reading a 10 MB
# RTF document against unrtf --text on the same file (goal: ratio <= 1.0);
# its "ratio" line is printed last.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3}
command -v unrtf >/dev/null || { echo "unrtf fehlt (apt-get install unrtf)" >&2; exit 1; }
baue_bench bench_rich
"$BUILD/bench/bench_rich"
