#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs the text
# boxes' cluster and word steps against ICU's BreakIterator on 1 MB of mixed
# text, plus typing into buffers of 1 KB to 1 MB, alone and through a box's
# view with the frame that follows; the last line printed is
# "ratio <ours/ICU>" for the forward cluster steps.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_textbox
exec "$BUILD/bench/bench_textbox" --benchmark_min_time=0.3 "$@"
