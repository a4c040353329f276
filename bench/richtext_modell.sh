#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs
# bench_richtext_modell: the rich-text model's part of a keystroke and the
# undo memory of 100 Backspaces; the last line is "undo_anteil <ratio>"
# (undo memory over the body's bytes, goal below 2).
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
baue_bench bench_richtext_modell
"$BUILD/bench/bench_richtext_modell"
